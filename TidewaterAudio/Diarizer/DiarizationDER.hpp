#pragma once

#include <cstdint>
#include <vector>

#include "TidewaterAudio/Diarizer/DERResult.hpp"
#include "TidewaterAudio/Diarizer/DERSpeakerSegment.hpp"

namespace tidewater {

// Frame-based diarization error rate: hypothesis speakers are mapped one to
// one onto reference speakers for the most shared frames, then every scored
// frame adds missed, false-alarm and confused speech.
class DiarizationDER {
public:
    // More frames than this are refused rather than allocated: a day and a
    // half at 10 ms per frame.
    static constexpr std::int64_t maxFrames = 13'000'000;

    // Frames within half the collar of a reference boundary are not scored.
    // Throws DiarizerError::processingFailed for a frame step that is not
    // above 0, a negative or NaN collar, an infinite segment time, or times
    // that would need more than `maxFrames` frames.
    static DERResult compute(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                             double frameStep, double collar);

private:
    static std::vector<bool> collarMask(const std::vector<DERSpeakerSegment>& ref, std::int64_t numFrames,
                                        double frameStep, double collar);
};

}  // namespace tidewater
