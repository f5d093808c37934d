#pragma once

#include "Susurrant/Core/Audio/VoiceActivityDetector.hpp"

namespace susurrant {

// A frame is voiced when its root-mean-square amplitude exceeds the threshold.
class EnergyVAD : public VoiceActivityDetector {
public:
    // 16 kHz, frames of 0.1 s without overlap, threshold 0.02.
    EnergyVAD() : EnergyVAD(16000, 1600, 0, 0.02f) {}
    EnergyVAD(std::int64_t sampleRate, std::int64_t frameLengthSamples, std::int64_t frameOverlapSamples,
              float energyThreshold);
    // Lengths in seconds, turned into whole samples in single precision.
    static EnergyVAD withSeconds(std::int64_t sampleRate, float frameLength, float frameOverlap, float energyThreshold);

    float energyThreshold() const { return energyThreshold_; }

    std::vector<bool> voiceActivity(const std::vector<float>& samples) const override;

private:
    float energyThreshold_;
};

}  // namespace susurrant
