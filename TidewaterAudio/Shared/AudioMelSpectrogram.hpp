#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Accelerate/DFTSetup.hpp"

namespace tidewater {

// Log-mel features of mono float audio on the host, for the models whose
// graphs take mel features. Tables and the DFT are built once; the flat
// paths reuse scratch buffers, so one instance serves one caller at a time.
class AudioMelSpectrogram {
public:
    enum class PaddingMode { center, prePadded };
    enum class LogFloorMode { additive, clamped };

    struct FlatResult {
        std::vector<float> mel;
        int melLength = 0;
        int numFrames = 0;
    };
    struct NestedResult {
        std::vector<std::vector<std::vector<float>>> mel;
        int melLength = 0;
    };

    explicit AudioMelSpectrogram(int sampleRate = 16000, int nMels = 128, int nFFT = 512, int hopLength = 160,
                                 int winLength = 400, float preemph = 0.97f, int padTo = 1,
                                 float logFloor = 5.9604645e-8f, LogFloorMode logFloorMode = LogFloorMode::additive,
                                 bool windowPeriodic = false);

    // Centre padding; band-major (nMels rows of numFrames values).
    FlatResult computeFlat(std::span<const float> audio, float lastAudioSample = 0.0f);
    // Frame-major (numFrames rows of nMels values).
    FlatResult computeFlatTransposed(std::span<const float> audio, float lastAudioSample = 0.0f,
                                     PaddingMode paddingMode = PaddingMode::center,
                                     std::optional<int> expectedFrameCount = std::nullopt);
    // No padding, no pre-emphasis, window at the start of each DFT frame;
    // shape 1 × nMels × frames.
    NestedResult compute(const std::vector<float>& audio) const;

    std::vector<std::vector<float>> getFilterbank() const { return melFilterbank_; }
    std::vector<float> getHannWindow() const { return hannWindow_; }
    int nFFT() const { return nFFT_; }

    static std::vector<float> createHannWindow(int length, bool periodic);
    static std::vector<std::vector<float>> createMelFilterbank(int nFFT, int nMels, int sampleRate, float fMin,
                                                               float fMax);

private:
    enum class Layout { bandMajor, frameMajor };

    FlatResult computeFlatFrames(std::span<const float> audio, float lastAudioSample, int pad, int frameCount,
                                 Layout layout);
    void computePowerSpectrumInPlace();
    std::vector<float> computePowerSpectrum(const std::vector<float>& frame) const;
    std::vector<float> applyMelFilterbank(const std::vector<float>& powerSpec) const;
    float logOf(float value) const;

    int sampleRate_;
    int nFFT_;
    int hopLength_;
    int winLength_;
    float fMin_;
    float fMax_;
    float preemph_;
    float logFloor_;
    LogFloorMode logFloorMode_;
    int nMels_;
    int padTo_;
    bool windowPeriodic_;
    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
    std::vector<float> melFilterbankFlat_;
    std::unique_ptr<platform::accelerate::DFTSetup> fftSetup_;
    std::vector<float> realIn_, imagIn_, realOut_, imagOut_;
    std::vector<float> powerSpec_, imagSq_;
    std::vector<float> frame_;
};

}  // namespace tidewater
