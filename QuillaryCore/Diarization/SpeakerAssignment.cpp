#include "QuillaryCore/Diarization/SpeakerAssignment.hpp"

#include <algorithm>
#include <optional>

namespace quillary::SpeakerAssignment {

std::vector<TranscriptionSegment> assign(const std::vector<TranscriptionSegment>& segments,
                                         const std::vector<SpeakerSegment>& speakers) {
    if (speakers.empty()) return segments;
    std::vector<TranscriptionSegment> out = segments;
    for (auto& segment : out) {
        std::optional<int> best;
        double bestOverlap = 0;
        for (const auto& turn : speakers) {
            const double overlap = std::min(segment.end, turn.end) - std::max(segment.start, turn.start);
            if (!(overlap > 0)) continue;  // also drops NaN
            if (overlap > bestOverlap || (overlap == bestOverlap && best && turn.speaker < *best)) {
                best = turn.speaker;
                bestOverlap = overlap;
            }
        }
        segment.speaker = best;
    }
    return out;
}

}  // namespace quillary::SpeakerAssignment
