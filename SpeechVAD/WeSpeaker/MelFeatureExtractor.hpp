#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Accelerate/DFTSetup.hpp"

namespace speechvad {

struct MelFeatures {
    std::vector<float> melSpec;  // nFrames × 80, frame after frame
    std::int64_t nFrames = 0;
};

// WeSpeaker's front end: pre-emphasis, reflection padding, 25 ms Hamming
// frames every 10 ms, a 512-point FFT, 80 area-normalised mel bands, the
// natural log floored at 1e-10, and the utterance mean of each band removed.
class MelFeatureExtractor {
public:
    static constexpr std::int64_t sampleRate = 16000;
    static constexpr std::int64_t nFFT = 400;
    static constexpr std::int64_t hopLength = 160;
    static constexpr std::int64_t nMels = 80;

    // Throws AudioModelError (invalidConfiguration) when the FFT cannot be set up.
    MelFeatureExtractor();

    // n / 160 + 1 frames of 16 kHz audio; throws AudioModelError
    // (invalidConfiguration) for empty audio, which has no frame.
    MelFeatures extractRaw(const std::vector<float>& audio) const;

private:
    static constexpr std::int64_t paddedFFT = 512;
    static constexpr std::int64_t bins = paddedFFT / 2 + 1;

    std::unique_ptr<platform::accelerate::DFTSetup> fftSetup_;
    std::vector<float> window_;
    std::vector<float> melFilterbank_;  // 80 × 257
};

}  // namespace speechvad
