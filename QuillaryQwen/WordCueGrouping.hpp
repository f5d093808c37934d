#pragma once

#include <optional>
#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

namespace quillary::qwen {

// The forced aligner's timed words as caption-sized segments: a segment
// closes after a word that ends a sentence, once it spans 5 s, or at 14
// words. Each segment lasts at least 1 ms, even over words without duration.
namespace WordCueGrouping {

inline constexpr double minimumSpanSeconds = 0.01;
inline constexpr double maximumCueSeconds = 5.0;
inline constexpr std::size_t maximumCueWords = 14;

// Nothing when no word has text, when the words span no more than
// minimumSpanSeconds, or when no segment comes out.
std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<audiocommon::AlignedWord>& words);

}  // namespace WordCueGrouping

}  // namespace quillary::qwen
