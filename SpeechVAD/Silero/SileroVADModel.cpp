#include "SpeechVAD/Silero/SileroVADModel.hpp"

#include <algorithm>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Pipeline/VADPipeline.hpp"
#include "SpeechVAD/Silero/SileroWeightLoader.hpp"

namespace speechvad {
namespace {

namespace downloader = audiocommon::HuggingFaceDownloader;

void report(const SileroVADModel::ProgressHandler& handler, double fraction, const std::string& text) {
    if (handler) handler(fraction, text);
}

}  // namespace

std::optional<SileroVADEngine> sileroVADEngine(const std::string& rawValue) {
    if (rawValue == "mlx") return SileroVADEngine::mlx;
    if (rawValue == "coreml") return SileroVADEngine::coreml;
    return std::nullopt;
}

std::string rawValue(SileroVADEngine engine) { return engine == SileroVADEngine::mlx ? "mlx" : "coreml"; }

SileroVADModel::SileroVADModel(std::shared_ptr<SileroVADNetwork> network) : network_(std::move(network)) {}

std::shared_ptr<SileroVADModel> SileroVADModel::fromPretrained(const std::optional<std::string>& modelId,
                                                               SileroVADEngine engine,
                                                               const std::optional<std::filesystem::path>& cacheDir,
                                                               bool offlineMode, const ProgressHandler& progressHandler,
                                                               const downloader::DownloadContext& context) {
    const std::string id = modelId.value_or(engine == SileroVADEngine::coreml ? defaultCoreMLModelId : defaultModelId);
    if (engine == SileroVADEngine::coreml)
        throw audiocommon::AudioModelError::modelLoadFailed(
            id, "the Core ML engine of Silero VAD is not available in this build; use the MLX engine");
    report(progressHandler, 0.0, "Downloading model...");
    const std::filesystem::path folder =
        cacheDir ? *cacheDir : downloader::getCacheDirectory(id, std::nullopt, "son-vale", context);
    downloader::downloadWeights(
        id, folder, {}, offlineMode, std::nullopt,
        [&](double fraction) { report(progressHandler, fraction * 0.8, "Downloading weights..."); }, context);
    report(progressHandler, 0.8, "Loading model...");
    auto network = std::make_shared<SileroVADNetwork>();
    SileroWeightLoader::loadWeights(*network, folder);
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<SileroVADModel>(std::move(network));
}

float SileroVADModel::processChunk(const std::vector<float>& chunk) {
    if (static_cast<std::int64_t>(chunk.size()) != chunkSamples)
        throw audiocommon::AudioModelError::inferenceFailed(
            "VAD", "a chunk must hold 512 samples, this one holds " + std::to_string(chunk.size()));
    if (!loaded_)
        throw audiocommon::AudioModelError::inferenceFailed("VAD", "the model was unloaded; load it again");
    std::vector<float> input(context_.begin(), context_.end());
    input.insert(input.end(), chunk.begin(), chunk.end());
    std::copy(chunk.end() - contextSize, chunk.end(), context_.begin());
    SileroVADNetwork::Output out = network_->forward(MLXArray(std::move(input), {1, chunkSamples + contextSize}), h_, c_);
    h_ = out.h;
    c_ = out.c;
    return out.probabilities.toVector<float>().at(0);
}

void SileroVADModel::resetState() {
    h_.reset();
    c_.reset();
    context_.fill(0.0f);
}

std::vector<audiocommon::SpeechSegment> SileroVADModel::detectSpeech(const std::vector<float>& audio,
                                                                     std::int64_t rate, const VADConfig& config) {
    const std::vector<float> samples =
        rate == sampleRate ? audio
                           : audiocommon::AudioFileLoader::resample(audio, rate, sampleRate,
                                                                    audiocommon::ResampleQuality::standard);
    resetState();
    std::vector<float> probabilities;
    for (std::size_t start = 0; start < samples.size(); start += chunkSamples) {
        const std::size_t end = std::min(samples.size(), start + chunkSamples);
        std::vector<float> chunk(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                 samples.begin() + static_cast<std::ptrdiff_t>(end));
        chunk.resize(chunkSamples, 0.0f);
        probabilities.push_back(processChunk(chunk));
    }
    if (probabilities.empty()) return {};
    const auto frames = static_cast<std::int64_t>(probabilities.size());
    VADConfig timing{config.onset, config.offset, config.minSpeechDuration, config.minSilenceDuration,
                     static_cast<float>(frames) * 0.032f, 1.0f};
    return VADPipeline{timing, sampleRate, frames}.binarize(probabilities);
}

std::vector<audiocommon::SpeechSegment> SileroVADModel::detectSpeech(const std::vector<float>& audio,
                                                                     std::int64_t rate) {
    return detectSpeech(audio, rate, VADConfig::sileroDefault());
}

void SileroVADModel::unload() {
    if (!loaded_) return;
    if (network_) network_->clearParameters();
    loaded_ = false;
}

std::int64_t SileroVADModel::memoryFootprint() const {
    return loaded_ && network_ ? static_cast<std::int64_t>(network_->parameterMemoryBytes()) : 0;
}

}  // namespace speechvad
