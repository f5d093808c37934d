#pragma once

#include <string>
#include <vector>

#include "Susurrant/Core/TranscriptionSegment.hpp"

namespace susurrant {

struct SubtitleCue {
    float start;
    float end;
    std::string text;
};

// A cue per word for a segment with words, else a cue per segment.
std::vector<SubtitleCue> subtitleCues(const std::vector<TranscriptionSegment>& segments);

}  // namespace susurrant
