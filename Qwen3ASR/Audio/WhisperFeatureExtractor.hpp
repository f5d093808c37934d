#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Accelerate/DFTSetup.hpp"
#include "Platform/MLX/MLXArray.hpp"
#include "Qwen3ASR/Audio/MelFeatures.hpp"

namespace qwen3asr {

// The 128-bin log-mel front end of the Qwen3 models at 16 kHz: periodic
// Hann window of 400 samples zero-padded to a 512-point FFT, hop 160,
// reflected centre padding, Slaney mel filters, log10 with a floor 8
// decades below the maximum, then (v + 4) / 4. Never padded to 30 s.
// Holds no per-call state, so one extractor may serve several threads.
class WhisperFeatureExtractor {
public:
    static constexpr std::int64_t sampleRate = 16000;
    static constexpr std::int64_t nFFT = 400;
    static constexpr std::int64_t hopLength = 160;
    static constexpr std::int64_t nMels = 128;
    static constexpr std::int64_t chunkLength = 30;
    static constexpr std::int64_t paddedFFT = 512;
    static constexpr std::int64_t frequencyBins = paddedFFT / 2 + 1;
    // 20 minutes; the recognizer cuts longer audio into windows first.
    static constexpr std::int64_t maxFrames = 120000;

    WhisperFeatureExtractor();

    // [128, T] with T = ⌊n / 160⌋, for samples already at 16 kHz. More than
    // maxFrames frames is refused with AudioModelError::inferenceFailed
    // rather than cut, so no audio is dropped unseen.
    platform::mlx::MLXArray extractFeatures(const std::vector<float>& samples) const;
    MelFeatures extractFeaturesRaw(const std::vector<float>& samples) const;
    // Resampled to 16 kHz first when `rate` differs.
    platform::mlx::MLXArray process(const std::vector<float>& samples, std::int64_t rate) const;
    MelFeatures processRaw(const std::vector<float>& samples, std::int64_t rate) const;

    const std::vector<float>& melFilterbank() const { return melFilterbank_; }
    const std::vector<float>& hannWindow() const { return hannWindow_; }

private:
    void setupMelFilterbank();
    // Frame-major [T, 128] values.
    std::vector<float> logMel(const std::vector<float>& samples, std::int64_t& frames) const;
    std::vector<float> powerSpectra(const std::vector<float>& padded, std::int64_t frames) const;

    std::vector<float> melFilterbank_;  // [128, 257]
    std::vector<float> hannWindow_;
    std::unique_ptr<platform::accelerate::DFTSetup> fftSetup_;
};

}  // namespace qwen3asr
