#pragma once

#include <optional>
#include <vector>

#include "QuillaryCore/Transcription/TimedWord.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

// Parakeet's timed words into caption-sized segments, each ending where its
// last word ends.
namespace quillary::parakeet::ParakeetCueGrouping {

std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<TimedWord>& words);

}  // namespace quillary::parakeet::ParakeetCueGrouping
