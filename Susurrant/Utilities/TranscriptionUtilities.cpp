#include "Susurrant/Utilities/TranscriptionUtilities.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Susurrant/Utilities/NumberText.hpp"

namespace susurrant {

namespace {

std::string normalizedWord(const std::string& word) {
    static const platform::unicode::Regex punctuation("\\p{P}");
    static const platform::unicode::Regex spaces(" +");
    std::string text = platform::unicode::lowercased(word);
    std::replace(text.begin(), text.end(), '-', ' ');
    text = punctuation.replaceAllLiteral(text, "");
    text = spaces.replaceAllLiteral(text, " ");
    return platform::unicode::trimmingWhitespaceAndNewlines(text);
}

TranscriptionTimings mergedTimings(const std::vector<std::shared_ptr<TranscriptionResult>>& results) {
    TranscriptionTimings merged;
    for (const auto& field : TranscriptionTimings::fields()) merged.*field.member = 0;
    if (results.empty()) return merged;
    std::vector<TranscriptionTimings> all;
    for (const auto& result : results) all.push_back(result->timings());
    merged.pipelineStart = all.front().pipelineStart;
    merged.firstTokenTime = all.front().firstTokenTime;
    double latestEnd = all.front().pipelineStart + all.front().fullPipeline;
    double pipelineSum = 0;
    const auto& fields = TranscriptionTimings::fields();
    for (const auto& t : all) {
        merged.pipelineStart = std::min(merged.pipelineStart, t.pipelineStart);
        merged.firstTokenTime = std::min(merged.firstTokenTime, t.firstTokenTime);
        merged.inputAudioSeconds += t.inputAudioSeconds;
        for (auto member : {&TranscriptionTimings::modelLoading, &TranscriptionTimings::prewarmLoadTime,
                            &TranscriptionTimings::encoderLoadTime, &TranscriptionTimings::decoderLoadTime,
                            &TranscriptionTimings::tokenizerLoadTime}) {
            merged.*member = std::max(merged.*member, t.*member);
        }
        // audioLoading through totalDecodingWindows add up.
        for (std::size_t i = 10; i + 1 < fields.size(); ++i) merged.*fields[i].member += t.*fields[i].member;
        latestEnd = std::max(latestEnd, t.pipelineStart + t.fullPipeline);
        pipelineSum += t.fullPipeline;
    }
    merged.fullPipeline = std::min(pipelineSum, latestEnd - merged.pipelineStart);
    return merged;
}

}  // namespace

TranscriptionSegment TranscriptionUtilities::updateSegmentTimings(const TranscriptionSegment& segment, float seekTime) {
    TranscriptionSegment moved = segment;
    moved.seek += static_cast<std::int64_t>(seekTime * 16000.0f);
    moved.start += seekTime;
    moved.end += seekTime;
    if (moved.words) {
        for (auto& word : *moved.words) {
            word.start += seekTime;
            word.end += seekTime;
        }
    }
    return moved;
}

std::vector<std::string> TranscriptionUtilities::formatSegments(const std::vector<TranscriptionSegment>& segments,
                                                                bool withTimestamps) {
    std::vector<std::string> lines;
    for (const auto& s : segments) {
        lines.push_back(withTimestamps ? fmt::format("[{} --> {}] {}", twoDecimals(s.start), twoDecimals(s.end), s.text)
                                       : s.text);
    }
    return lines;
}

std::vector<WordTiming> TranscriptionUtilities::findLongestCommonPrefix(const std::vector<WordTiming>& first,
                                                                        const std::vector<WordTiming>& second) {
    std::vector<WordTiming> common;
    for (std::size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
        if (normalizedWord(first[i].word) != normalizedWord(second[i].word)) break;
        common.push_back(second[i]);
    }
    return common;
}

std::vector<WordTiming> TranscriptionUtilities::findLongestDifferentSuffix(const std::vector<WordTiming>& first,
                                                                           const std::vector<WordTiming>& second) {
    std::size_t shared = findLongestCommonPrefix(first, second).size();
    return std::vector<WordTiming>(second.begin() + static_cast<std::ptrdiff_t>(shared), second.end());
}

std::shared_ptr<TranscriptionResult> TranscriptionUtilities::mergeTranscriptionResults(
    const std::vector<std::shared_ptr<TranscriptionResult>>& results,
    const std::optional<std::vector<WordTiming>>& confirmedWords) {
    std::string text;
    if (confirmedWords) {
        for (const auto& word : *confirmedWords) text += word.word;
    } else {
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (i > 0) text += " ";
            if (results[i]) text += results[i]->text();
        }
    }
    std::vector<std::shared_ptr<TranscriptionResult>> present;
    std::copy_if(results.begin(), results.end(), std::back_inserter(present), [](const auto& r) { return r != nullptr; });
    // Segments numbered as one running count over the merged list.
    std::vector<TranscriptionSegment> segments;
    for (const auto& result : present) {
        for (auto segment : result->segments()) {
            segment.id = static_cast<std::int64_t>(segments.size());
            segments.push_back(std::move(segment));
        }
    }
    std::string language = present.empty() ? "en" : present.front()->language();
    return std::make_shared<TranscriptionResult>(std::move(text), std::move(segments), std::move(language),
                                                 mergedTimings(present), std::nullopt);
}

}  // namespace susurrant
