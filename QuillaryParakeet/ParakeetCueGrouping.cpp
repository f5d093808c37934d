#include "QuillaryParakeet/ParakeetCueGrouping.hpp"

#include "QuillaryCore/Transcription/WordCueGrouping.hpp"

namespace quillary::parakeet::ParakeetCueGrouping {

std::optional<std::vector<TranscriptionSegment>> segments(const std::vector<TimedWord>& words) {
    return WordCueGrouping::segments(words, WordCueGrouping::CueEnd::lastWordEnd);
}

}  // namespace quillary::parakeet::ParakeetCueGrouping
