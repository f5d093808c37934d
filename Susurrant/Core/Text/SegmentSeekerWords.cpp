// The word timings of SegmentSeeker.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "HollowfenCore/Utilities/TextUtilities.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Susurrant/Core/PromptTokens.hpp"
#include "Susurrant/Core/Text/SegmentSeeker.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using platform::coreml::MLMultiArray;
using platform::unicode::trimmingWhitespace;

namespace {

bool holds(const std::string& set, const std::string& text) { return set.find(text) != std::string::npos; }

bool startsWithBlank(const std::string& text) {
    const std::string trimmed = trimmingWhitespace(text);
    return !text.empty() && (trimmed.empty() || text.compare(0, trimmed.size(), trimmed) != 0);
}

bool endsWithBlank(const std::string& text) {
    const std::string trimmed = trimmingWhitespace(text);
    return !text.empty() && (trimmed.empty() || text.size() < trimmed.size() ||
                             text.compare(text.size() - trimmed.size(), trimmed.size(), trimmed) != 0);
}

// `first` then `second`, with the times and probability of `timesOf`.
WordTiming joined(const WordTiming& first, const WordTiming& second, const WordTiming& timesOf) {
    WordTiming word = timesOf;
    word.word = first.word + second.word;
    word.tokens = first.tokens;
    word.tokens.insert(word.tokens.end(), second.tokens.begin(), second.tokens.end());
    return word;
}

float rounded2(float value) { return hollowfen::rounded(value, 2); }

// The rows of the window's segment tokens, one per token: row r of the
// weights holds the attention of decoder position r.
MLMultiArray selectedRows(const MLMultiArray& weights, std::size_t firstRow, std::size_t rowCount) {
    const auto& shape = weights.shape();
    if (shape.empty()) throw WhisperError::segmentingFailed("Invalid shape in alignmentWeights");
    const std::int64_t columns = shape.back();
    const std::int64_t available = shape.size() >= 2 ? shape[0] : 0;
    MLMultiArray rows({static_cast<std::int64_t>(rowCount), columns}, weights.dataType(), 0.0);
    for (std::size_t i = 0; i < rowCount; ++i) {
        const auto source = static_cast<std::int64_t>(firstRow + i);
        if (source >= available) break;
        for (std::int64_t j = 0; j < columns; ++j) {
            rows.setValue({static_cast<std::int64_t>(i), j}, weights.value({source, j}));
        }
    }
    return rows;
}

}  // namespace

std::optional<std::vector<TranscriptionSegment>> SegmentSeeker::addWordTimestamps(
    const std::vector<TranscriptionSegment>& segments, const MLMultiArray& alignmentWeights,
    const WhisperTokenizer& tokenizer, int seek, int, const std::string& prependPunctuations,
    const std::string& appendPunctuations, float lastSpeechTimestamp, const DecodingOptions& options,
    const TranscriptionTimings&) const {
    std::vector<int> wordTokenIds;
    std::vector<float> logProbs;
    for (const auto& segment : segments) {
        for (std::size_t i = 0; i < segment.tokens.size(); ++i) {
            const auto token = segment.tokens[i];
            wordTokenIds.push_back(static_cast<int>(token));
            if (i >= segment.tokenLogProbs.size()) continue;
            auto found = segment.tokenLogProbs[i].find(token);
            if (found != segment.tokenLogProbs[i].end()) logProbs.push_back(found->second);
        }
    }
    const std::size_t promptRows =
        options.usePrefillPrompt ? PromptTokens::previousText(options, tokenizer.specialTokens()).size() : 0;
    const MLMultiArray rows = selectedRows(alignmentWeights, promptRows, wordTokenIds.size());
    hollowfen::Logging::debug(fmt::format("Alignment weights shape: [{}]", fmt::join(rows.shape(), ", ")));

    std::vector<WordTiming> alignment = findAlignment(wordTokenIds, rows, logProbs, tokenizer);
    const auto [median, maxDuration] = calculateWordDurationConstraints(alignment);
    alignment = truncateLongWordsAtSentenceBoundaries(std::move(alignment), maxDuration);
    if (!alignment.empty()) alignment = mergePunctuations(alignment, prependPunctuations, appendPunctuations);
    return updateSegmentsWithWordTimings(segments, alignment, seek, lastSpeechTimestamp, median, maxDuration, tokenizer);
}

std::vector<WordTiming> SegmentSeeker::mergePunctuations(const std::vector<WordTiming>& alignment,
                                                         const std::string& prepended, const std::string& appended) {
    std::vector<WordTiming> opened;
    for (std::size_t i = 0; i < alignment.size(); ++i) {
        const WordTiming& word = alignment[i];
        if (i == 0) {
            if (!holds(prepended, trimmingWhitespace(word.word))) opened.push_back(word);
            continue;
        }
        const WordTiming& previous = alignment[i - 1];
        if (startsWithBlank(previous.word) && holds(prepended, trimmingWhitespace(previous.word))) {
            if (opened.empty()) {
                opened.push_back(joined(previous, word, word));
            } else {
                opened.back() = joined(opened.back(), word, word);
            }
        } else {
            opened.push_back(word);
        }
    }

    std::vector<WordTiming> closed;
    for (std::size_t i = 0; i < opened.size(); ++i) {
        const WordTiming& word = opened[i];
        if (i == 0 || endsWithBlank(opened[i - 1].word) || !holds(appended, trimmingWhitespace(word.word))) {
            closed.push_back(word);
        } else {
            closed.back() = joined(closed.back(), word, closed.back());
        }
    }

    std::vector<WordTiming> kept;
    for (const auto& word : closed) {
        if (!word.word.empty() && !holds(appended, word.word) && !holds(prepended, word.word)) kept.push_back(word);
    }
    return kept;
}

std::vector<TranscriptionSegment> SegmentSeeker::updateSegmentsWithWordTimings(
    std::vector<TranscriptionSegment> segments, const std::vector<WordTiming>& mergedAlignment, int seek,
    float lastSpeechTimestamp, float median, float maxDuration, const WhisperTokenizer& tokenizer) {
    const int specialBegin = tokenizer.specialTokens().specialTokenBegin;
    const float offset = static_cast<float>(seek) / 16000.0f;
    float last = lastSpeechTimestamp;
    std::size_t next = 0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        TranscriptionSegment& segment = segments[s];
        const auto textCount = static_cast<std::size_t>(std::count_if(
            segment.tokens.begin(), segment.tokens.end(), [&](std::int64_t token) { return token < specialBegin; }));
        std::vector<WordTiming> words;
        std::size_t placed = 0;
        while (next < mergedAlignment.size() && placed < textCount) {
            const WordTiming& timing = mergedAlignment[next++];
            std::vector<int> textTokens;
            for (auto token : timing.tokens) {
                if (token < specialBegin) textTokens.push_back(static_cast<int>(token));
            }
            if (textTokens.empty()) continue;
            WordTiming word = timing;
            word.tokens.assign(textTokens.begin(), textTokens.end());
            if (textTokens.size() != timing.tokens.size()) word.word = tokenizer.decode(textTokens);
            word.start = rounded2(offset + timing.start);
            word.end = rounded2(offset + timing.end);
            std::optional<float> previousEnd;
            if (!words.empty()) {
                previousEnd = words.back().end;
            } else if (s > 0) {
                previousEnd = segments[s - 1].end;
            }
            if (word.end - word.start < median / 4 && previousEnd && *previousEnd < word.start) {
                word.start = rounded2(word.start - std::min(median / 2, word.start - *previousEnd));
            }
            word.probability = rounded2(timing.probability);
            placed += textTokens.size();
            words.push_back(std::move(word));
        }
        if (!words.empty()) {
            WordTiming& first = words.front();
            const bool longStart = first.duration() > maxDuration ||
                                   (words.size() >= 2 && words[1].end - first.start > 2 * maxDuration);
            if (first.end - last > 4 * median && longStart) {
                if (words.size() >= 2 && words[1].duration() > maxDuration) {
                    const float boundary = std::max(words[1].end / 2, words[1].end - maxDuration);
                    first.end = boundary;
                    words[1].start = boundary;
                }
                first.start = std::max(last, first.end - maxDuration);
            }
            if (segment.start < first.end && first.start < segment.start - 0.5f) {
                first.start = std::max(0.0f, std::min(segment.start, first.end - median));
            } else {
                segment.start = first.start;
            }
            WordTiming& final = words.back();
            if (final.start < segment.end && segment.end + 0.5f < final.end) {
                final.end = std::max(segment.end, final.start + median);
            } else {
                segment.end = final.end;
            }
            last = segment.end;
        }
        segment.words = std::move(words);
    }
    return segments;
}

}  // namespace susurrant
