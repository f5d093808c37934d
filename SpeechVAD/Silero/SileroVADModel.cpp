#include "SpeechVAD/Silero/SileroVADModel.hpp"

#include <algorithm>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Loading/ModelLoading.hpp"
#include "SpeechVAD/Pipeline/VADPipeline.hpp"
#include "SpeechVAD/Silero/SileroWeightLoader.hpp"

namespace speechvad {
namespace {

namespace downloader = audiocommon::HuggingFaceDownloader;
namespace coreml = platform::coreml;
using audiocommon::AudioModelError;

using ModelLoading::report;

}  // namespace

std::optional<SileroVADEngine> sileroVADEngine(const std::string& rawValue) {
    if (rawValue == "mlx") return SileroVADEngine::mlx;
    if (rawValue == "coreml") return SileroVADEngine::coreml;
    return std::nullopt;
}

std::string rawValue(SileroVADEngine engine) { return engine == SileroVADEngine::mlx ? "mlx" : "coreml"; }

namespace {

std::shared_ptr<SileroVADModel> loadCoreML(const std::string& id, const std::filesystem::path& folder,
                                           const SileroVADModel::ProgressHandler& progressHandler) {
    report(progressHandler, 0.8, "Loading CoreML model...");
    auto model = ModelLoading::loadCompiledModel(id, folder / "silero_vad.mlmodelc", "Silero VAD");
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<SileroVADModel>(std::move(model));
}

coreml::MLMultiArray outputArray(const coreml::MLFeatureProvider& outputs, const std::string& name) {
    return ModelLoading::outputArray(outputs, name, "VAD", "the model gave no " + name);
}

}  // namespace

SileroVADModel::SileroVADModel(std::shared_ptr<SileroVADNetwork> network) : network_(std::move(network)) {}

SileroVADModel::SileroVADModel(std::shared_ptr<coreml::MLModel> coremlModel)
    : engine_(SileroVADEngine::coreml), coremlModel_(std::move(coremlModel)) {}

std::shared_ptr<SileroVADModel> SileroVADModel::fromPretrained(const std::optional<std::string>& modelId,
                                                               SileroVADEngine engine,
                                                               const std::optional<std::filesystem::path>& cacheDir,
                                                               bool offlineMode, const ProgressHandler& progressHandler,
                                                               const downloader::DownloadContext& context) {
    const bool compiled = engine == SileroVADEngine::coreml;
    const std::string id = modelId.value_or(compiled ? defaultCoreMLModelId : defaultModelId);
    report(progressHandler, 0.0, "Downloading model...");
    const std::filesystem::path folder =
        cacheDir ? *cacheDir : downloader::getCacheDirectory(id, std::nullopt, "son-vale", context);
    const std::vector<std::string> extras =
        compiled ? std::vector<std::string>{"silero_vad.mlmodelc/**", "config.json"} : std::vector<std::string>{};
    const std::string text = compiled ? "Downloading CoreML model..." : "Downloading weights...";
    downloader::downloadWeights(
        id, folder, extras, offlineMode, std::nullopt,
        [&](double fraction) { report(progressHandler, fraction * 0.8, text); }, context);
    if (compiled) return loadCoreML(id, folder, progressHandler);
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
    if (engine_ == SileroVADEngine::coreml) return processChunkCoreML(input);
    SileroVADNetwork::Output out = network_->forward(MLXArray(std::move(input), {1, chunkSamples + contextSize}), h_, c_);
    h_ = out.h;
    c_ = out.c;
    return out.probabilities.toVector<float>().at(0);
}

float SileroVADModel::processChunkCoreML(const std::vector<float>& input) {
    if (!coremlModel_) throw AudioModelError::inferenceFailed("VAD", "CoreML model not loaded");
    coreml::MLMultiArray audio({1, 1, chunkSamples + contextSize}, coreml::MLMultiArrayDataType::float16);
    for (std::size_t i = 0; i < input.size(); ++i) audio.setValue(static_cast<std::int64_t>(i), input[i]);
    if (!coremlH_) {
        coremlH_ = coreml::MLMultiArray({1, 1, 128}, coreml::MLMultiArrayDataType::float16);
        coremlC_ = coreml::MLMultiArray({1, 1, 128}, coreml::MLMultiArrayDataType::float16);
    }
    const coreml::MLDictionaryFeatureProvider outputs = coremlModel_->prediction(
        coreml::MLDictionaryFeatureProvider({{"audio", audio}, {"h", *coremlH_}, {"c", *coremlC_}}));
    const coreml::MLMultiArray h = outputArray(outputs, "h_out");
    const coreml::MLMultiArray c = outputArray(outputs, "c_out");
    const coreml::MLMultiArray probability = outputArray(outputs, "probability");
    coremlH_ = h;
    coremlC_ = c;
    return static_cast<float>(probability.value(0));
}

void SileroVADModel::resetState() {
    h_.reset();
    c_.reset();
    coremlH_.reset();
    coremlC_.reset();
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
    coremlModel_.reset();
    loaded_ = false;
}

std::int64_t SileroVADModel::memoryFootprint() const {
    return loaded_ && network_ ? static_cast<std::int64_t>(network_->parameterMemoryBytes()) : 0;
}

}  // namespace speechvad
