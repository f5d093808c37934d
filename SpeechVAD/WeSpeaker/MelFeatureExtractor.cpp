#include "SpeechVAD/WeSpeaker/MelFeatureExtractor.hpp"

#include <algorithm>
#include <cmath>

#include "AudioCommon/Errors/AudioModelError.hpp"

namespace speechvad {
namespace {

std::vector<float> buildMelFilterbank(std::int64_t nMels, std::int64_t bins) {
    std::vector<float> hz;
    for (std::int64_t i = 0; i < nMels + 2; ++i) {
        const float mel = 31.748478f + static_cast<float>(i) * 2808.2747f / 81.0f;
        hz.push_back(700.0f * (std::pow(10.0f, mel / 2595.0f) - 1.0f));
    }
    std::vector<float> bank(static_cast<std::size_t>(nMels * bins), 0.0f);
    for (std::int64_t j = 0; j < nMels; ++j) {
        const float lower = hz[j + 1] - hz[j], upper = hz[j + 2] - hz[j + 1];
        const float norm = 2.0f / (hz[j + 2] - hz[j]);
        for (std::int64_t k = 0; k < bins; ++k) {
            const float f = k == bins - 1 ? 8000.0f : 31.25f * static_cast<float>(k);
            const float weight = std::max(0.0f, std::min((f - hz[j]) / lower, (hz[j + 2] - f) / upper));
            bank[static_cast<std::size_t>(j * bins + k)] = weight * norm;
        }
    }
    return bank;
}

}  // namespace

MelFeatureExtractor::MelFeatureExtractor()
    : fftSetup_(platform::accelerate::DFTSetup::createForward(static_cast<int>(paddedFFT))),
      melFilterbank_(buildMelFilterbank(nMels, bins)) {
    if (!fftSetup_)
        throw audiocommon::AudioModelError::invalidConfiguration("WeSpeaker", "the 512-point FFT could not be set up");
    for (std::int64_t i = 0; i < nFFT; ++i)
        window_.push_back(0.54f - 0.46f * std::cos(6.283185f * static_cast<float>(i) / 399.0f));
}

MelFeatures MelFeatureExtractor::extractRaw(const std::vector<float>& audio) const {
    if (audio.empty())
        throw audiocommon::AudioModelError::invalidConfiguration("WeSpeaker", "a speaker embedding needs audio, none was given");
    const auto n = static_cast<std::int64_t>(audio.size());
    std::vector<float> y(audio.size());
    y[0] = audio[0];
    for (std::size_t t = 1; t < audio.size(); ++t) y[t] = audio[t] - 0.97f * audio[t - 1];
    std::vector<float> padded;
    for (std::int64_t k = 0; k < 200; ++k) padded.push_back(y[static_cast<std::size_t>(std::min<std::int64_t>(200 - k, n - 1))]);
    padded.insert(padded.end(), y.begin(), y.end());
    for (std::int64_t k = 0; k < 200; ++k) padded.push_back(y[static_cast<std::size_t>(std::max<std::int64_t>(n - 2 - k, 0))]);

    MelFeatures result;
    result.nFrames = n / hopLength + 1;
    std::vector<float> real(paddedFFT), imag(paddedFFT, 0.0f), outReal(paddedFFT), outImag(paddedFFT);
    for (std::int64_t frame = 0; frame < result.nFrames; ++frame) {
        std::fill(real.begin(), real.end(), 0.0f);
        for (std::int64_t i = 0; i < nFFT; ++i)
            real[static_cast<std::size_t>(i)] = padded[static_cast<std::size_t>(frame * hopLength + i)] * window_[static_cast<std::size_t>(i)];
        fftSetup_->execute(real.data(), imag.data(), outReal.data(), outImag.data());
        for (std::int64_t b = 0; b < nMels; ++b) {
            float energy = 0;
            for (std::size_t k = 0; k < static_cast<std::size_t>(bins); ++k)
                energy += 4.0f * (outReal[k] * outReal[k] + outImag[k] * outImag[k]) *
                          melFilterbank_[static_cast<std::size_t>(b * bins) + k];
            result.melSpec.push_back(std::log(std::max(energy, 1e-10f)));
        }
    }
    for (std::int64_t b = 0; b < nMels; ++b) {
        float mean = 0;
        for (std::int64_t f = 0; f < result.nFrames; ++f) mean += result.melSpec[static_cast<std::size_t>(f * nMels + b)];
        mean /= static_cast<float>(result.nFrames);
        for (std::int64_t f = 0; f < result.nFrames; ++f) result.melSpec[static_cast<std::size_t>(f * nMels + b)] -= mean;
    }
    return result;
}

}  // namespace speechvad
