#include "SpeechVAD/WeSpeaker/WeSpeakerModel.hpp"

#include <cmath>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Layers/ModuleWeights.hpp"

namespace speechvad {
namespace {

namespace downloader = audiocommon::HuggingFaceDownloader;

void report(const WeSpeakerModel::ProgressHandler& handler, double fraction, const std::string& text) {
    if (handler) handler(fraction, text);
}

}  // namespace

WeSpeakerModel::WeSpeakerModel(std::shared_ptr<WeSpeakerNetwork> network) : network_(std::move(network)) {}

std::shared_ptr<WeSpeakerModel> WeSpeakerModel::fromPretrained(const std::optional<std::string>& modelId,
                                                               WeSpeakerEngine engine,
                                                               const std::optional<std::filesystem::path>& cacheDir,
                                                               bool offlineMode, const ProgressHandler& progressHandler,
                                                               const downloader::DownloadContext& context) {
    const std::string id = modelId.value_or(engine == WeSpeakerEngine::coreml ? defaultCoreMLModelId : defaultModelId);
    if (engine == WeSpeakerEngine::coreml)
        throw audiocommon::AudioModelError::modelLoadFailed(
            id, "the Core ML engine of WeSpeaker is not available in this build; use the MLX engine");
    report(progressHandler, 0.0, "Downloading speaker embedding model...");
    const std::filesystem::path folder =
        cacheDir ? *cacheDir : downloader::getCacheDirectory(id, std::nullopt, "son-vale", context);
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
    MLXArray input(std::move(features.melSpec), {1, features.nFrames, MelFeatureExtractor::nMels, 1});
    return (*network_)(input).toVector<float>();
}

float WeSpeakerModel::cosineSimilarity(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return 0;
    float dot = 0, na = 0, nb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    const float norm = std::sqrt(na) * std::sqrt(nb);
    return norm > 0 ? dot / norm : 0;
}

void WeSpeakerModel::unload() {
    if (!loaded_) return;
    network_->clearParameters();
    loaded_ = false;
}

std::int64_t WeSpeakerModel::memoryFootprint() const {
    return loaded_ ? static_cast<std::int64_t>(network_->parameterMemoryBytes()) : 0;
}

}  // namespace speechvad
