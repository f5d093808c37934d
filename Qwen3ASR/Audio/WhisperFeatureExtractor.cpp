#include "Qwen3ASR/Audio/WhisperFeatureExtractor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

namespace {

constexpr std::int64_t kPad = WhisperFeatureExtractor::nFFT / 2;

float slaneyMelToHz(float mel) {
    if (mel < 15.0f) return mel * 200.0f / 3.0f;
    return 1000.0f * std::exp((mel - 15.0f) * 0.068751775f);
}

// Reflection without repeating the edge; indices clamp for very short inputs.
std::vector<float> reflectPadded(const std::vector<float>& x) {
    const std::int64_t n = static_cast<std::int64_t>(x.size());
    std::vector<float> padded;
    padded.reserve(x.size() + 2 * kPad);
    for (std::int64_t j = kPad; j >= 1; --j) padded.push_back(x[std::min(j, n - 1)]);
    padded.insert(padded.end(), x.begin(), x.end());
    for (std::int64_t k = 0; k < kPad; ++k) padded.push_back(x[std::max<std::int64_t>(n - 2 - k, 0)]);
    return padded;
}

}  // namespace

WhisperFeatureExtractor::WhisperFeatureExtractor() : hannWindow_(nFFT) {
    for (std::int64_t i = 0; i < nFFT; ++i)
        hannWindow_[i] = 0.5f * (1.0f - std::cos(2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / nFFT));
    fftSetup_ = platform::accelerate::DFTSetup::createForward(static_cast<int>(paddedFFT));
    if (!fftSetup_) throw std::runtime_error("Failed to create vDSP FFT setup for paddedFFT=512");
    setupMelFilterbank();
}

void WhisperFeatureExtractor::setupMelFilterbank() {
    constexpr int points = nMels + 2;
    std::vector<float> hz(points);
    for (int i = 0; i < points; ++i) hz[i] = slaneyMelToHz(static_cast<float>(i) * 45.24564f / (points - 1));
    melFilterbank_.assign(nMels * frequencyBins, 0.0f);
    for (std::int64_t m = 0; m < nMels; ++m) {
        const float lowWidth = hz[m + 1] - hz[m], highWidth = hz[m + 2] - hz[m + 1];
        const float norm = 2.0f / (hz[m + 2] - hz[m]);
        for (std::int64_t k = 0; k < frequencyBins; ++k) {
            const float f = static_cast<float>(k) * static_cast<float>(sampleRate) / paddedFFT;
            const float lower = (f - hz[m]) / lowWidth, upper = (hz[m + 2] - f) / highWidth;
            melFilterbank_[m * frequencyBins + k] = std::max(0.0f, std::min(lower, upper)) * norm;
        }
    }
}

std::vector<float> WhisperFeatureExtractor::powerSpectra(const std::vector<float>& padded, std::int64_t frames) const {
    std::vector<float> power(frames * frequencyBins);
    std::vector<float> re(paddedFFT, 0.0f), im(paddedFFT, 0.0f), outRe(paddedFFT), outIm(paddedFFT);
    for (std::int64_t t = 0; t < frames; ++t) {
        const float* frame = padded.data() + t * hopLength;
        for (std::int64_t i = 0; i < nFFT; ++i) re[i] = frame[i] * hannWindow_[i];
        fftSetup_->execute(re.data(), im.data(), outRe.data(), outIm.data());
        float* row = power.data() + t * frequencyBins;
        // The packed real FFT the design used returns 2·X[k]; its squares are kept.
        for (std::int64_t k = 0; k < frequencyBins; ++k) row[k] = 4.0f * (outRe[k] * outRe[k] + outIm[k] * outIm[k]);
    }
    return power;
}

std::vector<float> WhisperFeatureExtractor::logMel(const std::vector<float>& samples, std::int64_t& frames) const {
    if (samples.empty())
        throw audiocommon::AudioModelError::inferenceFailed("feature extraction", "the audio holds no samples");
    const std::int64_t n = static_cast<std::int64_t>(samples.size());
    frames = n / hopLength;
    if (frames > maxFrames)
        throw audiocommon::AudioModelError::inferenceFailed(
            "feature extraction", "the audio is longer than 20 minutes (" + std::to_string(frames) +
                                      " frames, at most 120000); transcribe it in windows");
    const std::int64_t computed = frames + 1;
    std::vector<float> power = powerSpectra(reflectPadded(samples), computed);
    std::vector<float> mel(computed * nMels);
    platform::accelerate::gemm(false, true, computed, nMels, frequencyBins, power.data(), frequencyBins,
                               melFilterbank_.data(), frequencyBins, mel.data(), nMels);
    float maximum = -std::numeric_limits<float>::infinity();
    for (float& v : mel) {
        v = std::log10(std::clamp(v, 1e-10f, std::numeric_limits<float>::max()));
        maximum = std::max(maximum, v);
    }
    // The floor uses every computed frame, the dropped last one included.
    for (float& v : mel) v = std::max(v, maximum - 8.0f) * 0.25f + 1.0f;
    mel.resize(frames * nMels);
    return mel;
}

mlx::MLXArray WhisperFeatureExtractor::extractFeatures(const std::vector<float>& samples) const {
    std::int64_t frames = 0;
    std::vector<float> values = logMel(samples, frames);
    return mlx::transpose(mlx::MLXArray(std::move(values), {frames, nMels})).contiguous();
}

MelFeatures WhisperFeatureExtractor::extractFeaturesRaw(const std::vector<float>& samples) const {
    std::int64_t frames = 0;
    std::vector<float> values = logMel(samples, frames);
    MelFeatures features;
    features.timeFrames = frames;
    features.data.resize(values.size());
    for (std::int64_t t = 0; t < frames; ++t)
        for (std::int64_t m = 0; m < nMels; ++m) features.data[m * frames + t] = values[t * nMels + m];
    return features;
}

mlx::MLXArray WhisperFeatureExtractor::process(const std::vector<float>& samples, std::int64_t rate) const {
    if (rate == sampleRate) return extractFeatures(samples);
    return extractFeatures(audiocommon::AudioFileLoader::resample(samples, rate, sampleRate));
}

MelFeatures WhisperFeatureExtractor::processRaw(const std::vector<float>& samples, std::int64_t rate) const {
    if (rate == sampleRate) return extractFeaturesRaw(samples);
    return extractFeaturesRaw(audiocommon::AudioFileLoader::resample(samples, rate, sampleRate));
}

}  // namespace qwen3asr
