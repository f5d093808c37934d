#include "QuillaryQwen/WordCueGrouping.hpp"

#include <algorithm>

#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::qwen::WordCueGrouping {
namespace {

using audiocommon::AlignedWord;

bool endsSentence(const std::string& text) {
    static const platform::unicode::Regex pattern(R"([.!?。！？…]+["'”’)\]]*$)");
    return pattern.search(text);
}

void close(std::vector<const AlignedWord*>& cue, std::vector<TranscriptionSegment>& out) {
    if (cue.empty()) return;
    std::string joined;
    for (const AlignedWord* word : cue) joined += (joined.empty() ? "" : " ") + word->text;
    const std::string text = platform::unicode::trimmingWhitespaceAndNewlines(joined);
    if (!text.empty()) {
        const double start = cue.front()->startTime;
        const double end = std::max(start + 0.001, static_cast<double>(cue.back()->endTime));
        out.push_back({start, end, text, std::nullopt, std::nullopt, std::nullopt});
    }
    cue.clear();
}

}  // namespace

std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<AlignedWord>& words) {
    std::vector<const AlignedWord*> kept;
    for (const AlignedWord& word : words) {
        if (!platform::unicode::trimmingWhitespace(word.text).empty()) kept.push_back(&word);
    }
    if (kept.empty()) return std::nullopt;
    const double span = static_cast<double>(kept.back()->endTime) - static_cast<double>(kept.front()->startTime);
    if (!(span > minimumSpanSeconds)) return std::nullopt;

    std::vector<TranscriptionSegment> out;
    std::vector<const AlignedWord*> cue;
    for (const AlignedWord* word : kept) {
        cue.push_back(word);
        const double cueSpan = static_cast<double>(word->endTime) - static_cast<double>(cue.front()->startTime);
        if (endsSentence(word->text) || cueSpan >= maximumCueSeconds || cue.size() >= maximumCueWords) close(cue, out);
    }
    close(cue, out);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace quillary::qwen::WordCueGrouping
