#include "TidewaterAudio/Shared/AudioMelSpectrogram.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Accelerate/Gemm.hpp"

namespace tidewater {

namespace {

// The single-precision constants of the Slaney mel scale, as the models'
// training front end wrote them.
constexpr float twoPi = 6.283185f;
constexpr float linearSlope = 66.666664f;
constexpr float breakFrequency = 1000.0f;
constexpr float breakMel = 15.000001f;
constexpr float logStep = 0.068751775f;

float hzToMel(float hz) {
    if (hz < breakFrequency) return hz / linearSlope;
    return breakMel + std::log(hz / breakFrequency) / logStep;
}

float melToHz(float mel) {
    if (mel < breakMel) return mel * linearSlope;
    return breakFrequency * std::exp((mel - breakMel) * logStep);
}

}  // namespace

AudioMelSpectrogram::AudioMelSpectrogram(int sampleRate, int nMels, int nFFT, int hopLength, int winLength,
                                         float preemph, int padTo, float logFloor, LogFloorMode logFloorMode,
                                         bool windowPeriodic)
    : sampleRate_(sampleRate),
      nFFT_(nFFT),
      hopLength_(hopLength),
      winLength_(winLength),
      fMin_(0.0f),
      fMax_(static_cast<float>(sampleRate) * 0.5f),
      preemph_(preemph),
      logFloor_(logFloor),
      logFloorMode_(logFloorMode),
      nMels_(nMels),
      padTo_(padTo < 2 ? 1 : padTo),
      windowPeriodic_(windowPeriodic),
      hannWindow_(createHannWindow(winLength, windowPeriodic)),
      melFilterbank_(createMelFilterbank(nFFT, nMels, sampleRate, fMin_, fMax_)),
      fftSetup_(platform::accelerate::DFTSetup::createForward(nFFT)),
      realIn_(nFFT),
      imagIn_(nFFT),
      realOut_(nFFT),
      imagOut_(nFFT),
      powerSpec_(nFFT / 2 + 1),
      imagSq_(nFFT / 2 + 1),
      frame_(nFFT) {
    for (const auto& row : melFilterbank_) melFilterbankFlat_.insert(melFilterbankFlat_.end(), row.begin(), row.end());
}

std::vector<float> AudioMelSpectrogram::createHannWindow(int length, bool periodic) {
    // A symmetric window of one value would divide by zero; it is taken as 1.
    if (length == 1 && !periodic) return {1.0f};
    std::vector<float> window(static_cast<std::size_t>(std::max(length, 0)));
    const float denominator = static_cast<float>(periodic ? length : length - 1);
    for (int n = 0; n < length; ++n) {
        window[n] = (1.0f - std::cos(static_cast<float>(n) * twoPi / denominator)) * 0.5f;
    }
    return window;
}

std::vector<std::vector<float>> AudioMelSpectrogram::createMelFilterbank(int nFFT, int nMels, int sampleRate,
                                                                         float fMin, float fMax) {
    const int nBins = nFFT / 2 + 1;
    const float melMin = hzToMel(fMin);
    const float melMax = hzToMel(fMax);
    std::vector<float> edges(static_cast<std::size_t>(nMels) + 2);
    for (int k = 0; k < nMels + 2; ++k) {
        edges[k] = melToHz(melMin + ((melMax - melMin) * static_cast<float>(k)) / static_cast<float>(nMels + 1));
    }
    std::vector<float> binFrequencies(nBins);
    for (int j = 0; j < nBins; ++j) {
        binFrequencies[j] = (static_cast<float>(sampleRate) * static_cast<float>(j)) / static_cast<float>(nFFT);
    }
    std::vector<std::vector<float>> bank(nMels, std::vector<float>(nBins, 0.0f));
    for (int b = 0; b < nMels; ++b) {
        const float lower = edges[b];
        const float centre = edges[b + 1];
        const float upper = edges[b + 2];
        const float enorm = 2.0f / (upper - lower);
        for (int j = 0; j < nBins; ++j) {
            const float f = binFrequencies[j];
            if (lower <= f && f < centre) {
                bank[b][j] = enorm * (f - lower) / (centre - lower);
            } else if (centre <= f && f <= upper) {
                bank[b][j] = enorm * (upper - f) / (upper - centre);
            }
        }
    }
    return bank;
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlat(std::span<const float> audio, float lastAudioSample) {
    const int pad = nFFT_ / 2;
    const int paddedLength = static_cast<int>(audio.size()) + 2 * pad;
    const int frames = (paddedLength - winLength_) / hopLength_ + 1;
    return computeFlatFrames(audio, lastAudioSample, pad, frames, Layout::bandMajor);
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlatTransposed(std::span<const float> audio,
                                                                           float lastAudioSample,
                                                                           PaddingMode paddingMode,
                                                                           std::optional<int> expectedFrameCount) {
    const int count = static_cast<int>(audio.size());
    int pad = 0;
    int frames = 0;
    if (paddingMode == PaddingMode::center) {
        pad = nFFT_ / 2;
        frames = (count + 2 * pad - winLength_) / hopLength_ + 1;
    } else {
        frames = std::max(0, (count - nFFT_) / hopLength_ + 1);
    }
    return computeFlatFrames(audio, lastAudioSample, pad, expectedFrameCount.value_or(frames), Layout::frameMajor);
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlatFrames(std::span<const float> audio,
                                                                       float lastAudioSample, int pad, int frameCount,
                                                                       Layout layout) {
    if (frameCount < 1 || audio.empty()) return {std::vector<float>(nMels_, 0.0f), 0, 1};
    const int count = static_cast<int>(audio.size());
    const int paddedFrames = (frameCount + padTo_ - 1) / padTo_ * padTo_;
    const int length = count + 2 * pad;

    std::vector<float> padded(length, 0.0f);
    padded[pad] = audio[0] - preemph_ * lastAudioSample;
    for (int k = 1; k < count; ++k) padded[pad + k] = audio[k] - preemph_ * audio[k - 1];

    std::vector<float> output(static_cast<std::size_t>(nMels_) * paddedFrames, 0.0f);
    std::vector<float> row(nMels_);
    const int nBins = nFFT_ / 2 + 1;
    const int offset = (nFFT_ - winLength_) / 2;
    for (int t = 0; t < frameCount; ++t) {
        std::fill(frame_.begin(), frame_.end(), 0.0f);
        const long start = static_cast<long>(t) * hopLength_ + offset;
        const long windowed = std::min<long>(length - start, winLength_);
        for (long k = 0; k < windowed; ++k) frame_[offset + k] = padded[start + k] * hannWindow_[k];
        computePowerSpectrumInPlace();
        platform::accelerate::gemm(false, false, nMels_, 1, nBins, melFilterbankFlat_.data(), nBins, powerSpec_.data(),
                                   1, row.data(), 1, 0.0f, false);
        for (int b = 0; b < nMels_; ++b) {
            const std::size_t index = layout == Layout::bandMajor ? static_cast<std::size_t>(b) * paddedFrames + t
                                                                  : static_cast<std::size_t>(t) * nMels_ + b;
            output[index] = logOf(row[b]);
        }
    }
    return {std::move(output), frameCount, paddedFrames};
}

void AudioMelSpectrogram::computePowerSpectrumInPlace() {
    if (!fftSetup_) return;
    std::copy(frame_.begin(), frame_.end(), realIn_.begin());
    std::fill(imagIn_.begin(), imagIn_.end(), 0.0f);
    fftSetup_->execute(realIn_.data(), imagIn_.data(), realOut_.data(), imagOut_.data());
    for (std::size_t k = 0; k < powerSpec_.size(); ++k) {
        powerSpec_[k] = realOut_[k] * realOut_[k];
        imagSq_[k] = imagOut_[k] * imagOut_[k];
        powerSpec_[k] += imagSq_[k];
    }
}

float AudioMelSpectrogram::logOf(float value) const {
    if (logFloorMode_ == LogFloorMode::additive) return std::log(value + logFloor_);
    return std::log(value <= logFloor_ ? logFloor_ : value);
}

AudioMelSpectrogram::NestedResult AudioMelSpectrogram::compute(const std::vector<float>& audio) const {
    const int count = static_cast<int>(audio.size());
    const int frames = (count - winLength_) / hopLength_ + 1;
    if (frames < 1) return {{}, 0};
    std::vector<std::vector<float>> bands(nMels_, std::vector<float>(frames));
    for (int t = 0; t < frames; ++t) {
        std::vector<float> frame(nFFT_, 0.0f);
        for (int k = 0; k < winLength_; ++k) {
            const long i = static_cast<long>(t) * hopLength_ + k;
            if (i < count) frame[k] = audio[i] * hannWindow_[k];
        }
        const std::vector<float> mel = applyMelFilterbank(computePowerSpectrum(frame));
        for (int b = 0; b < nMels_; ++b) bands[b][t] = logOf(mel[b]);
    }
    return {{std::move(bands)}, frames};
}

std::vector<float> AudioMelSpectrogram::computePowerSpectrum(const std::vector<float>& frame) const {
    const std::size_t nBins = static_cast<std::size_t>(nFFT_ / 2 + 1);
    std::vector<float> power(nBins, 0.0f);
    if (!fftSetup_) return power;
    std::vector<float> realIn(nFFT_, 0.0f), imagIn(nFFT_, 0.0f), realOut(nFFT_), imagOut(nFFT_);
    std::copy_n(frame.begin(), std::min<std::size_t>(nFFT_, frame.size()), realIn.begin());
    fftSetup_->execute(realIn.data(), imagIn.data(), realOut.data(), imagOut.data());
    for (std::size_t k = 0; k < nBins; ++k) power[k] = realOut[k] * realOut[k] + imagOut[k] * imagOut[k];
    return power;
}

std::vector<float> AudioMelSpectrogram::applyMelFilterbank(const std::vector<float>& powerSpec) const {
    std::vector<float> mel(nMels_, 0.0f);
    for (int b = 0; b < nMels_; ++b) {
        const std::size_t bins = std::min(melFilterbank_[b].size(), powerSpec.size());
        for (std::size_t j = 0; j < bins; ++j) mel[b] += melFilterbank_[b][j] * powerSpec[j];
    }
    return mel;
}

}  // namespace tidewater
