#include "SpeechVAD/Pyannote/PyannoteVADModel.hpp"

#include <algorithm>

#include "AudioCommon/Audio/AudioFileLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Loading/ModelLoading.hpp"
#include "SpeechVAD/Pipeline/VADPipeline.hpp"
#include "SpeechVAD/Segmentation/SegmentationWeightLoader.hpp"

namespace speechvad {
namespace {

namespace downloader = audiocommon::HuggingFaceDownloader;

using ModelLoading::report;

std::int64_t pooled(std::int64_t frames) { return (frames - 3) / 3 + 1; }

}  // namespace

std::int64_t segmentationFrames(std::int64_t samples) {
    const std::int64_t first = pooled((samples - 251) / 10 + 1);
    const std::int64_t second = pooled(first - 4);
    return pooled(second - 4);
}

PyannoteVADModel::PyannoteVADModel(std::shared_ptr<SegmentationModel> model, const VADConfig& vadConfig)
    : model_(std::move(model)), vadConfig_(vadConfig) {}

std::shared_ptr<PyannoteVADModel> PyannoteVADModel::fromPretrained(const std::string& modelId,
                                                                   const VADConfig& vadConfig,
                                                                   const std::optional<std::filesystem::path>& cacheDir,
                                                                   bool offlineMode,
                                                                   const ProgressHandler& progressHandler,
                                                                   const downloader::DownloadContext& context) {
    report(progressHandler, 0.0, "Downloading model...");
    const std::filesystem::path folder =
        cacheDir ? *cacheDir : downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    downloader::downloadWeights(
        modelId, folder, {}, offlineMode, std::nullopt,
        [&](double fraction) { report(progressHandler, fraction * 0.8, "Downloading weights..."); }, context);
    report(progressHandler, 0.8, "Loading model...");
    auto network = std::make_shared<SegmentationModel>(SegmentationConfig::defaultConfig());
    SegmentationWeightLoader::loadWeights(*network, folder);
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<PyannoteVADModel>(std::move(network), vadConfig);
}

std::vector<float> PyannoteVADModel::windowProbabilities(const std::vector<float>& audio, std::int64_t start,
                                                         std::int64_t end, std::int64_t window) const {
    std::vector<float> samples(audio.begin() + start, audio.begin() + end);
    samples.resize(static_cast<std::size_t>(window), 0.0f);
    MLXArray speech = SegmentationModel::speechProbability((*model_)(MLXArray(std::move(samples), {1, 1, window})));
    return speech.toVector<float>();
}

std::vector<audiocommon::SpeechSegment> PyannoteVADModel::detectSpeech(const std::vector<float>& audio,
                                                                       std::int64_t sampleRate) {
    if (!loaded_)
        throw audiocommon::AudioModelError::inferenceFailed("Pyannote VAD", "the model was unloaded; load it again");
    const std::int64_t rate = segConfig().sampleRate;
    const std::vector<float> samples =
        sampleRate == rate ? audio : audiocommon::AudioFileLoader::resample(audio, sampleRate, rate);
    const auto window = static_cast<std::int64_t>(vadConfig_.windowDuration * static_cast<float>(rate));
    const VADPipeline pipeline{vadConfig_, rate, segmentationFrames(window)};
    const auto count = static_cast<std::int64_t>(samples.size());
    const auto positions = pipeline.windowPositions(count);
    if (positions.empty()) return {};
    std::vector<std::vector<float>> windowProbs;
    for (const auto& [start, end] : positions) windowProbs.push_back(windowProbabilities(samples, start, end, window));
    return pipeline.binarize(pipeline.aggregateFrames(windowProbs, positions, count));
}

void PyannoteVADModel::unload() {
    if (!loaded_) return;
    model_->clearParameters();
    loaded_ = false;
}

std::int64_t PyannoteVADModel::memoryFootprint() const {
    return loaded_ ? static_cast<std::int64_t>(model_->parameterMemoryBytes()) : 0;
}

}  // namespace speechvad
