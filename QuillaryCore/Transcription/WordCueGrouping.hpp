#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "QuillaryCore/Transcription/TimedWord.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

// Timed words into caption-sized segments: a cue closes after a sentence
// end, once it spans 5 seconds, or at 14 words. The engines that time words
// (Parakeet's token timings, the Qwen3 aligner) share these rules and differ
// only in how a segment's end is taken.
namespace quillary::WordCueGrouping {

inline constexpr double minimumSpan = 0.01;
inline constexpr double maximumCueSpan = 5.0;
inline constexpr std::size_t maximumCueWords = 14;

enum class CueEnd {
    lastWordEnd,            // the end of the cue's last word
    atLeastOneMillisecond,  // never before the cue's start + 1 ms
};

// The aligner's words: a segment lasts at least 1 ms, even when the aligner
// gave its words no duration.
std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<TimedWord>& words);
// None when no word has text, when the words span no more than 10 ms, or
// when no segment with text came out.
std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<TimedWord>& words, CueEnd end);

// A word that ends in sentence punctuation, closing quotes or brackets after it allowed.
bool endsSentence(std::string_view word);

}  // namespace quillary::WordCueGrouping
