#include "SpeechVAD/FireRed/KaldiFbankExtractor.hpp"

#include <cmath>

#include "AudioCommon/Errors/AudioModelError.hpp"

namespace speechvad {
namespace {

constexpr float preemphCoeff = 0.97f;
constexpr float epsilon = 1.1920929e-7f;

float melOf(float hz) { return 1127.0f * std::log(1.0f + hz / 700.0f); }

std::vector<float> buildMelFilterbank() {
    const float low = melOf(20.0f), high = melOf(8000.0f);
    std::vector<float> hz;
    for (std::int64_t i = 0; i < KaldiFbankExtractor::nMels + 2; ++i) {
        const float mel = low + (high - low) * static_cast<float>(i) / static_cast<float>(KaldiFbankExtractor::nMels + 1);
        hz.push_back(700.0f * (std::exp(mel / 1127.0f) - 1.0f));
    }
    std::vector<float> bank(static_cast<std::size_t>(KaldiFbankExtractor::nMels * KaldiFbankExtractor::nBins), 0.0f);
    const float binWidth = static_cast<float>(KaldiFbankExtractor::sampleRate) / static_cast<float>(KaldiFbankExtractor::nFFT);
    for (std::int64_t m = 0; m < KaldiFbankExtractor::nMels; ++m) {
        const float left = hz[m], centre = hz[m + 1], right = hz[m + 2];
        for (std::int64_t j = 0; j < KaldiFbankExtractor::nBins; ++j) {
            const float f = binWidth * static_cast<float>(j);
            float weight = 0;
            if (left <= f && f <= centre && left < centre) weight = (f - left) / (centre - left);
            else if (centre < f && f <= right && centre < right) weight = (right - f) / (right - centre);
            bank[static_cast<std::size_t>(m * KaldiFbankExtractor::nBins + j)] = weight;
        }
    }
    return bank;
}

}  // namespace

KaldiFbankExtractor::KaldiFbankExtractor()
    : dft_(platform::accelerate::DFTSetup::createForward(static_cast<int>(nFFT))), melFilterbank_(buildMelFilterbank()) {
    if (!dft_) throw audiocommon::AudioModelError::invalidConfiguration("FireRedVAD", "the 512-point FFT could not be set up");
    for (std::int64_t i = 0; i < frameLength; ++i)
        window_.push_back(std::pow(0.5f - 0.5f * std::cos(6.283185f * static_cast<float>(i) / static_cast<float>(frameLength)), 0.85f));
}

void KaldiFbankExtractor::frameFeatures(const float* samples, std::vector<float>& out) const {
    std::vector<float> x(nFFT, 0.0f), imag(nFFT, 0.0f), re(nFFT), im(nFFT);
    float mean = 0;
    for (std::int64_t i = 0; i < frameLength; ++i) {
        x[i] = samples[i] * 32768.0f;
        mean += x[i];
    }
    mean /= static_cast<float>(frameLength);
    for (std::int64_t i = 0; i < frameLength; ++i) x[i] -= mean;
    for (std::int64_t i = frameLength - 1; i > 0; --i) x[i] -= preemphCoeff * x[i - 1];
    x[0] *= 1.0f - preemphCoeff;
    for (std::int64_t i = 0; i < frameLength; ++i) x[i] *= window_[static_cast<std::size_t>(i)];
    dft_->execute(x.data(), imag.data(), re.data(), im.data());
    for (std::int64_t m = 0; m < nMels; ++m) {
        float energy = 0;
        const float* weights = &melFilterbank_[static_cast<std::size_t>(m * nBins)];
        for (std::int64_t k = 0; k < nBins; ++k) energy += weights[k] * (re[k] * re[k] + im[k] * im[k]);
        out.push_back(energy > epsilon ? std::log(energy) : std::log(epsilon));
    }
}

std::vector<float> KaldiFbankExtractor::extract(const std::vector<float>& samples) const {
    const auto n = static_cast<std::int64_t>(samples.size());
    if (n < frameLength) return {};
    const std::int64_t frames = (n - frameLength) / frameShift + 1;
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(frames * nMels));
    for (std::int64_t f = 0; f < frames; ++f) frameFeatures(samples.data() + f * frameShift, out);
    return out;
}

}  // namespace speechvad
