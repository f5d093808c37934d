#include "QuillaryCore/Transcription/WordCueGrouping.hpp"

#include "Platform/Unicode/Regex.hpp"
#include "Platform/Unicode/Whitespace.hpp"

namespace quillary::WordCueGrouping {
namespace {

double segmentEnd(const std::vector<TimedWord>& cue, CueEnd end) {
    const double lastEnd = cue.back().end;
    if (end == CueEnd::lastWordEnd) return lastEnd;
    const double shortest = cue.front().start + 0.001;
    return shortest >= lastEnd ? shortest : lastEnd;
}

void close(std::vector<TimedWord>& cue, CueEnd end, std::vector<TranscriptionSegment>& out) {
    if (cue.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < cue.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += cue[i].text;
    }
    const std::string text = platform::unicode::trimmingWhitespaceAndNewlines(joined);
    if (!text.empty()) out.push_back({cue.front().start, segmentEnd(cue, end), text, {}, {}, {}});
    cue.clear();
}

bool closesCue(const std::vector<TimedWord>& cue) {
    const TimedWord& word = cue.back();
    return endsSentence(word.text) || word.end - cue.front().start >= maximumCueSpan || cue.size() >= maximumCueWords;
}

}  // namespace

bool endsSentence(std::string_view word) {
    static const platform::unicode::Regex sentenceEnd("[.!?。！？…]+[\"'”’)\\]]*$");
    return sentenceEnd.search(word);
}

std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<TimedWord>& words) {
    return segments(words, CueEnd::atLeastOneMillisecond);
}

std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<TimedWord>& words, CueEnd end) {
    std::vector<TimedWord> kept;
    for (const TimedWord& word : words) {
        if (!platform::unicode::trimmingWhitespace(word.text).empty()) kept.push_back(word);
    }
    if (kept.empty() || !(kept.back().end - kept.front().start > minimumSpan)) return std::nullopt;

    std::vector<TranscriptionSegment> out;
    std::vector<TimedWord> cue;
    for (const TimedWord& word : kept) {
        cue.push_back(word);
        if (closesCue(cue)) close(cue, end, out);
    }
    close(cue, end, out);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace quillary::WordCueGrouping
