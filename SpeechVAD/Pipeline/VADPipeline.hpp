#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"
#include "SpeechVAD/Config/VADConfig.hpp"

namespace speechvad {

using audiocommon::SpeechSegment;

// Turns the frame probabilities of a whole recording into speech segments:
// window placement, averaging of overlapping windows, hysteresis, then
// dropping short speech and bridging short silences.
struct VADPipeline {
    VADConfig config;
    std::int64_t sampleRate = 16000;
    std::int64_t framesPerChunk = 1;

    // Seconds per probability frame.
    float frameDuration() const;

    // (start, end) sample positions of the analysis windows, end exclusive;
    // the last window is aligned to the end of the audio.
    std::vector<std::pair<std::int64_t, std::int64_t>> windowPositions(std::int64_t numSamples) const;

    // One probability per frame of the whole audio, the mean of every window
    // that covers the frame; 0 where none does.
    std::vector<float> aggregateFrames(const std::vector<std::vector<float>>& windowProbs,
                                       const std::vector<std::pair<std::int64_t, std::int64_t>>& positions,
                                       std::int64_t numSamples) const;

    std::vector<SpeechSegment> binarize(const std::vector<float>& probs) const;

    // Short speech is dropped before gaps are bridged, so a dropped segment widens its gap.
    std::vector<SpeechSegment> filterDurations(const std::vector<SpeechSegment>& segments) const;

private:
    // Throws AudioModelError::invalidConfiguration for sizes the pipeline cannot place.
    void checkLimits() const;
};

}  // namespace speechvad
