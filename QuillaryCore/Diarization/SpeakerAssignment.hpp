#pragma once

#include <vector>

#include "QuillaryCore/Diarization/SpeakerSegment.hpp"
#include "QuillaryCore/Transcription/TranscriptionSegment.hpp"

// Gives each transcript segment the speaker of the turn that overlaps it
// most. Overlaps are compared turn by turn, never summed per speaker; equal
// overlaps go to the lower speaker number.
namespace quillary::SpeakerAssignment {

// Without turns the segments come back unchanged, speakers included.
std::vector<TranscriptionSegment> assign(const std::vector<TranscriptionSegment>& segments,
                                         const std::vector<SpeakerSegment>& speakers);

}  // namespace quillary::SpeakerAssignment
