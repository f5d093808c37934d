#include "SpeechVAD/FireRed/FireRedVADModel.hpp"

#include <algorithm>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/CoreML/CoreMLComputeUnitsResolver.hpp"
#include "AudioCommon/CoreML/CoreMLLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Loading/ModelLoading.hpp"

namespace speechvad {
namespace {

namespace coreml = platform::coreml;
namespace downloader = audiocommon::HuggingFaceDownloader;
using audiocommon::AudioModelError;
using audiocommon::SpeechSegment;

constexpr const char* bundleName = "fireredvad.mlmodelc";
constexpr std::int64_t bands = KaldiFbankExtractor::nMels;

using ModelLoading::report;

}  // namespace

FireRedVADModel::FireRedVADModel(std::shared_ptr<coreml::MLModel> coremlModel) : coremlModel_(std::move(coremlModel)) {}

std::shared_ptr<FireRedVADModel> FireRedVADModel::load(const std::filesystem::path& bundle) {
    return std::make_shared<FireRedVADModel>(audiocommon::CoreMLLoader::load(
        bundle, audiocommon::CoreMLComputeUnitsResolver::resolved(coreml::MLComputeUnits::cpuAndNeuralEngine),
        "FireRedVAD"));
}

std::shared_ptr<FireRedVADModel> FireRedVADModel::fromPretrained(const std::string& modelId,
                                                                 const std::optional<std::filesystem::path>& cacheDir,
                                                                 bool offlineMode,
                                                                 const ProgressHandler& progressHandler,
                                                                 const downloader::DownloadContext& context) {
    report(progressHandler, 0.0, "Downloading model...");
    const std::filesystem::path folder =
        cacheDir ? *cacheDir : downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    downloader::downloadWeights(
        modelId, folder, {std::string(bundleName) + "/**", "config.json", "cmvn.json"}, offlineMode, std::nullopt,
        [&](double fraction) { report(progressHandler, fraction * 0.8, "Downloading model..."); }, context);
    report(progressHandler, 0.8, "Loading CoreML model...");
    auto model = load(ModelLoading::requireCompiledModel(modelId, folder / bundleName));
    report(progressHandler, 1.0, "Ready");
    return model;
}

std::shared_ptr<FireRedVADModel> FireRedVADModel::fromLocal(const std::filesystem::path& path) {
    return load(ModelLoading::requireCompiledModel(path.string(), path / bundleName));
}

std::vector<SpeechSegment> FireRedVADModel::detectSpeech(const std::vector<float>& audio, std::int64_t sampleRate) {
    const std::vector<float> samples =
        audiocommon::AudioFileLoader::resample(audio, sampleRate, KaldiFbankExtractor::sampleRate);
    return detectSpeechFromFeatures(featureExtractor_.extract(samples));
}

std::vector<SpeechSegment> FireRedVADModel::detectSpeechFromFeatures(const std::vector<float>& features) const {
    const auto frames = static_cast<std::int64_t>(features.size()) / bands;
    if (frames < 1) return {};
    std::vector<float> probabilities;
    for (std::int64_t first = 0; first < frames; first += framesPerPrediction) {
        const std::vector<float> block =
            runCoreML(features.data() + first * bands, std::min(framesPerPrediction, frames - first));
        probabilities.insert(probabilities.end(), block.begin(), block.end());
    }
    return extractSegments(smoothProbabilities(probabilities, smoothWindowSize), speechThreshold, 0.01f,
                           minSpeechDuration, minSilenceDuration);
}

std::vector<float> FireRedVADModel::runCoreML(const float* features, std::int64_t numFrames) const {
    coreml::MLMultiArray input({1, numFrames, bands}, coreml::MLMultiArrayDataType::float32);
    std::copy_n(features, numFrames * bands, static_cast<float*>(input.dataPointer()));
    const coreml::MLDictionaryFeatureProvider outputs =
        coremlModel_->prediction(coreml::MLDictionaryFeatureProvider({{"features", input}}));
    const coreml::MLMultiArray array =
        ModelLoading::outputArray(outputs, "probabilities", "VAD", "the model gave no probability for each frame",
                                  numFrames);
    std::vector<float> probabilities(static_cast<std::size_t>(numFrames));
    for (std::int64_t t = 0; t < numFrames; ++t) probabilities[static_cast<std::size_t>(t)] = static_cast<float>(array.value({0, t, 0}));
    return probabilities;
}

std::vector<float> FireRedVADModel::smoothProbabilities(const std::vector<float>& probabilities,
                                                        std::int64_t windowSize) {
    const auto count = static_cast<std::int64_t>(probabilities.size());
    if (windowSize <= 1 || windowSize >= count) return probabilities;
    const std::int64_t half = windowSize / 2;
    std::vector<float> smoothed(probabilities.size());
    for (std::int64_t t = 0; t < count; ++t) {
        const std::int64_t from = std::max<std::int64_t>(0, t - half);
        const std::int64_t to = std::min(count - 1, t + half);
        float sum = 0;
        for (std::int64_t i = from; i <= to; ++i) sum += probabilities[static_cast<std::size_t>(i)];
        smoothed[static_cast<std::size_t>(t)] = sum / static_cast<float>(to - from + 1);
    }
    return smoothed;
}

std::vector<SpeechSegment> FireRedVADModel::extractSegments(const std::vector<float>& probabilities, float threshold,
                                                            float frameShift, float minSpeechDuration,
                                                            float minSilenceDuration) {
    std::vector<SpeechSegment> kept;
    std::optional<std::size_t> start;
    for (std::size_t t = 0; t <= probabilities.size(); ++t) {
        const bool speech = t < probabilities.size() && probabilities[t] >= threshold;
        if (speech && !start) {
            start = t;
        } else if (!speech && start) {
            const float begin = frameShift * static_cast<float>(*start);
            const float end = frameShift * static_cast<float>(t);
            if (end - begin >= minSpeechDuration) kept.push_back({begin, end});
            start.reset();
        }
    }
    if (kept.size() < 2) return kept;
    std::vector<SpeechSegment> merged = {kept.front()};
    for (std::size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].startTime - merged.back().endTime < minSilenceDuration) {
            merged.back().endTime = kept[i].endTime;
        } else {
            merged.push_back(kept[i]);
        }
    }
    return merged;
}

}  // namespace speechvad
