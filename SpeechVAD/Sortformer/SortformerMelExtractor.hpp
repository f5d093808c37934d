#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Accelerate/DFTSetup.hpp"
#include "SpeechVAD/Sortformer/SortformerConfig.hpp"

namespace speechvad {

struct MelSpectrogram {
    std::vector<float> melSpec;  // nFrames × nMels, frame after frame
    std::int64_t nFrames = 0;
};

// Sortformer's log-mel front end: reflection-padded frames, a symmetric
// Hann window, a 512-point FFT, a Slaney-style triangular filter bank and
// the natural log, floored at 1e-10.
class SortformerMelExtractor {
public:
    // Throws AudioModelError (invalidConfiguration) when nFFT exceeds 512 or
    // the FFT cannot be set up.
    explicit SortformerMelExtractor(const SortformerConfig& config = SortformerConfig::defaultConfig());

    MelSpectrogram extract(const std::vector<float>& samples) const;

    const std::vector<float>& melFilterbank() const { return melFilterbank_; }

private:
    static constexpr std::int64_t paddedFFT = 512;
    static constexpr std::int64_t bins = paddedFFT / 2 + 1;

    void setupMelFilterbank();
    // Powers 4·|X[k]|² of one windowed frame, as the packed real FFT scales them.
    std::vector<float> powerSpectrum(const std::vector<float>& padded, std::int64_t start) const;

    std::int64_t sampleRate_, nFFT_, hopLength_, nMels_;
    std::unique_ptr<platform::accelerate::DFTSetup> fftSetup_;
    std::vector<float> window_;
    std::vector<float> melFilterbank_;  // nMels × 257
};

}  // namespace speechvad
