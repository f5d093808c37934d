#include "SpeechVAD/WeSpeaker/WeSpeakerModel.hpp"

#include <algorithm>
#include <cmath>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Layers/ModuleWeights.hpp"
#include "SpeechVAD/Loading/ModelLoading.hpp"

namespace speechvad {
namespace {

namespace downloader = audiocommon::HuggingFaceDownloader;
namespace coreml = platform::coreml;
using audiocommon::AudioModelError;

// The frame counts the compiled model is given, so it sees few shapes.
constexpr std::int64_t compiledFrameCounts[] = {20, 50, 100, 200, 300, 500, 750, 1000, 1500, 2000};

using ModelLoading::report;

std::shared_ptr<WeSpeakerModel> loadCoreML(const std::string& id, const std::filesystem::path& folder,
                                           const WeSpeakerModel::ProgressHandler& progressHandler) {
    report(progressHandler, 0.8, "Loading CoreML model...");
    auto model = ModelLoading::loadCompiledModel(id, folder / "wespeaker.mlmodelc", "WeSpeaker");
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<WeSpeakerModel>(std::move(model));
}

}  // namespace

WeSpeakerModel::WeSpeakerModel(std::shared_ptr<WeSpeakerNetwork> network) : network_(std::move(network)) {}

WeSpeakerModel::WeSpeakerModel(std::shared_ptr<coreml::MLModel> coremlModel)
    : engine_(WeSpeakerEngine::coreml), coremlModel_(std::move(coremlModel)) {}

std::shared_ptr<WeSpeakerModel> WeSpeakerModel::fromPretrained(const std::optional<std::string>& modelId,
                                                               WeSpeakerEngine engine,
                                                               const std::optional<std::filesystem::path>& cacheDir,
                                                               bool offlineMode, const ProgressHandler& progressHandler,
                                                               const downloader::DownloadContext& context) {
    const std::string id = modelId.value_or(engine == WeSpeakerEngine::coreml ? defaultCoreMLModelId : defaultModelId);
    report(progressHandler, 0.0, "Downloading speaker embedding model...");
    const std::filesystem::path folder =
        cacheDir ? *cacheDir : downloader::getCacheDirectory(id, std::nullopt, "son-vale", context);
    if (engine == WeSpeakerEngine::coreml) {
        downloader::downloadWeights(
            id, folder, {"wespeaker.mlmodelc/**", "config.json"}, offlineMode, std::nullopt,
            [&](double fraction) { report(progressHandler, 0.8 * fraction, "Downloading CoreML model..."); }, context);
        return loadCoreML(id, folder, progressHandler);
    }
    downloader::downloadWeights(
        id, folder, {}, offlineMode, std::nullopt,
        [&](double fraction) { report(progressHandler, 0.8 * fraction, "Downloading weights..."); }, context);
    report(progressHandler, 0.8, "Loading model...");
    auto network = std::make_shared<WeSpeakerNetwork>();
    ModuleWeights::loadModelFile(*network, folder, "WeSpeaker network");
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<WeSpeakerModel>(std::move(network));
}

std::vector<float> WeSpeakerModel::embed(const std::vector<float>& audio, std::int64_t sampleRate) {
    if (!loaded_)
        throw audiocommon::AudioModelError::inferenceFailed("SpeakerEmbedding", "the model was unloaded; load it again");
    const std::vector<float> samples =
        sampleRate == 16000 ? audio : audiocommon::AudioFileLoader::resample(audio, sampleRate, 16000);
    MelFeatures features = melExtractor_.extractRaw(samples);
    if (engine_ == WeSpeakerEngine::coreml) return embedCoreML(features);
    MLXArray input(std::move(features.melSpec), {1, features.nFrames, MelFeatureExtractor::nMels, 1});
    return (*network_)(input).toVector<float>();
}

std::vector<float> WeSpeakerModel::embedCoreML(const MelFeatures& features) const {
    if (!coremlModel_) throw AudioModelError::inferenceFailed("SpeakerEmbedding", "CoreML model not loaded");
    const std::int64_t bands = MelFeatureExtractor::nMels;
    const std::int64_t* fitting =
        std::find_if(std::begin(compiledFrameCounts), std::end(compiledFrameCounts),
                     [&](std::int64_t count) { return count >= features.nFrames; });
    const std::int64_t frames = fitting == std::end(compiledFrameCounts) ? compiledFrameCounts[9] : *fitting;
    coreml::MLMultiArray mel({1, frames, bands}, coreml::MLMultiArrayDataType::float16);
    const std::int64_t copied = std::min(frames, features.nFrames) * bands;
    for (std::int64_t i = 0; i < copied; ++i) mel.setValue(i, features.melSpec[static_cast<std::size_t>(i)]);

    const coreml::MLDictionaryFeatureProvider outputs =
        coremlModel_->prediction(coreml::MLDictionaryFeatureProvider({{"mel", mel}}));
    const coreml::MLMultiArray output =
        ModelLoading::outputArray(outputs, "embedding", "SpeakerEmbedding", "Missing 'embedding' output", 256);
    std::vector<float> embedding(256);
    double sum = 0;
    for (std::int64_t i = 0; i < 256; ++i) {
        embedding[static_cast<std::size_t>(i)] = static_cast<float>(output.value(i));
        sum += static_cast<double>(embedding[static_cast<std::size_t>(i)]) * embedding[static_cast<std::size_t>(i)];
    }
    const auto norm = static_cast<float>(std::sqrt(sum));
    if (norm > 1e-10f) {
        for (float& v : embedding) v /= norm;
    }
    return embedding;
}

float WeSpeakerModel::cosineSimilarity(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return 0;
    // Summed in double: 256 products in float lose the last digits a
    // speaker choice between close candidates can turn on.
    double dot = 0, normA = 0, normB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += static_cast<double>(a[i]) * b[i];
        normA += static_cast<double>(a[i]) * a[i];
        normB += static_cast<double>(b[i]) * b[i];
    }
    const double norms = std::sqrt(normA) * std::sqrt(normB);
    return norms > 0 ? static_cast<float>(dot / norms) : 0.0f;
}

void WeSpeakerModel::unload() {
    if (!loaded_) return;
    if (network_) network_->clearParameters();
    coremlModel_.reset();
    loaded_ = false;
}

std::int64_t WeSpeakerModel::memoryFootprint() const {
    return loaded_ && network_ ? static_cast<std::int64_t>(network_->parameterMemoryBytes()) : 0;
}

}  // namespace speechvad
