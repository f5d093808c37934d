#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Accelerate/DFTSetup.hpp"

namespace speechvad {

// Kaldi-style log-mel filter bank features of 16 kHz audio: 25 ms frames
// every 10 ms on the 16-bit scale, mean removed, pre-emphasised, a Povey
// window, 80 mel bands between 20 Hz and 8 kHz. No dither, no normalisation.
class KaldiFbankExtractor {
public:
    static constexpr std::int64_t sampleRate = 16000;
    static constexpr std::int64_t frameLength = 400;
    static constexpr std::int64_t frameShift = 160;
    static constexpr std::int64_t nMels = 80;
    static constexpr std::int64_t nFFT = 512;
    static constexpr std::int64_t nBins = nFFT / 2 + 1;

    // Throws AudioModelError (invalidConfiguration) when the FFT cannot be set up.
    KaldiFbankExtractor();

    // 80 values per frame, frame after frame; a frame needs 400 samples, so
    // fewer than 400 samples give nothing.
    std::vector<float> extract(const std::vector<float>& samples) const;

    const std::vector<float>& melFilterbank() const { return melFilterbank_; }

private:
    void frameFeatures(const float* samples, std::vector<float>& out) const;

    std::unique_ptr<platform::accelerate::DFTSetup> dft_;
    std::vector<float> window_;
    std::vector<float> melFilterbank_;  // 80 × 257
};

}  // namespace speechvad
