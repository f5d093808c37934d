#include "SpeechVAD/Sortformer/SortformerMelExtractor.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AudioCommon/Errors/AudioModelError.hpp"

namespace speechvad {
namespace {

double melOf(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hzOf(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

}  // namespace

SortformerMelExtractor::SortformerMelExtractor(const SortformerConfig& config)
    : sampleRate_(config.sampleRate), nFFT_(config.nFFT), hopLength_(config.hopLength), nMels_(config.nMels) {
    if (nFFT_ > paddedFFT || nFFT_ < 2)
        throw audiocommon::AudioModelError::invalidConfiguration(
            "Sortformer", "the analysis window must hold 2 to 512 samples");
    fftSetup_ = platform::accelerate::DFTSetup::createForward(static_cast<int>(paddedFFT));
    if (!fftSetup_)
        throw audiocommon::AudioModelError::invalidConfiguration("Sortformer", "the 512-point FFT could not be set up");
    for (std::int64_t i = 0; i < nFFT_; ++i)
        window_.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                                  static_cast<double>(nFFT_ - 1))));
    setupMelFilterbank();
}

void SortformerMelExtractor::setupMelFilterbank() {
    const double top = melOf(static_cast<double>(sampleRate_) / 2);
    std::vector<double> hz;
    for (std::int64_t j = 0; j < nMels_ + 2; ++j)
        hz.push_back(hzOf(top * static_cast<double>(j) / static_cast<double>(nMels_ + 1)));
    melFilterbank_.assign(static_cast<std::size_t>(nMels_ * bins), 0.0f);
    for (std::int64_t b = 0; b < nMels_; ++b) {
        const double lowerWidth = hz[b + 1] - hz[b], upperWidth = hz[b + 2] - hz[b + 1];
        const double norm = 2.0 / (hz[b + 2] - hz[b]);
        for (std::int64_t k = 0; k < bins; ++k) {
            const double f = static_cast<double>(k * sampleRate_) / static_cast<double>(paddedFFT);
            const double rising = (f - hz[b]) / lowerWidth, falling = (hz[b + 2] - f) / upperWidth;
            melFilterbank_[static_cast<std::size_t>(b * bins + k)] =
                static_cast<float>(std::max(0.0, std::min(rising, falling)) * norm);
        }
    }
}

std::vector<float> SortformerMelExtractor::powerSpectrum(const std::vector<float>& padded, std::int64_t start) const {
    std::vector<float> real(paddedFFT, 0.0f), imag(paddedFFT, 0.0f), outReal(paddedFFT), outImag(paddedFFT);
    for (std::int64_t i = 0; i < nFFT_; ++i)
        real[static_cast<std::size_t>(i)] = padded[static_cast<std::size_t>(start + i)] * window_[static_cast<std::size_t>(i)];
    fftSetup_->execute(real.data(), imag.data(), outReal.data(), outImag.data());
    std::vector<float> power(bins);
    for (std::size_t k = 0; k < static_cast<std::size_t>(bins); ++k)
        power[k] = 4.0f * (outReal[k] * outReal[k] + outImag[k] * outImag[k]);
    return power;
}

MelSpectrogram SortformerMelExtractor::extract(const std::vector<float>& samples) const {
    if (samples.empty()) return {};
    const auto n = static_cast<std::int64_t>(samples.size());
    const std::int64_t p = nFFT_ / 2;
    auto clamped = [&](std::int64_t index) { return samples[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, n - 1))]; };
    std::vector<float> padded;
    for (std::int64_t k = 0; k < p; ++k) padded.push_back(clamped(p - k));
    padded.insert(padded.end(), samples.begin(), samples.end());
    for (std::int64_t k = 0; k < p; ++k) padded.push_back(clamped(n - 2 - k));
    MelSpectrogram result;
    result.nFrames = (n + 2 * p - nFFT_) / hopLength_ + 1;
    for (std::int64_t t = 0; t < result.nFrames; ++t) {
        const std::vector<float> power = powerSpectrum(padded, t * hopLength_);
        for (std::int64_t b = 0; b < nMels_; ++b) {
            float energy = 0;
            const float* weights = &melFilterbank_[static_cast<std::size_t>(b * bins)];
            for (std::size_t k = 0; k < static_cast<std::size_t>(bins); ++k) energy += power[k] * weights[k];
            result.melSpec.push_back(std::log(std::max(energy, 1e-10f)));
        }
    }
    return result;
}

}  // namespace speechvad
