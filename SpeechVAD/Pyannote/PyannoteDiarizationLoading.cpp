#include "SpeechVAD/Loading/ModelLoading.hpp"
#include "SpeechVAD/Pyannote/PyannoteDiarizationPipeline.hpp"
#include "SpeechVAD/Segmentation/SegmentationWeightLoader.hpp"

namespace speechvad {
namespace {

namespace downloader = audiocommon::HuggingFaceDownloader;

constexpr const char* cacheName = "son-vale";

using ModelLoading::report;

// The model's folder under the given base; none lets the model's own rule pick it.
std::optional<std::filesystem::path> folderUnder(const std::string& modelId,
                                                 const std::optional<std::filesystem::path>& base,
                                                 const downloader::DownloadContext& context) {
    if (!base) return std::nullopt;
    return downloader::getCacheDirectory(modelId, base, cacheName, context);
}

// A stage's reports placed in [from, from + span) of the whole load.
PyannoteDiarizationPipeline::LoadProgress scaled(const PyannoteDiarizationPipeline::LoadProgress& handler,
                                                 double from, double span) {
    return [handler, from, span](double fraction, const std::string& text) {
        report(handler, from + span * fraction, text);
    };
}

}  // namespace

std::shared_ptr<PyannoteDiarizationPipeline> PyannoteDiarizationPipeline::fromPretrained(
    const std::string& segModelId, const std::optional<std::string>& embModelId, WeSpeakerEngine embeddingEngine,
    bool useVADFilter, const std::optional<std::filesystem::path>& cacheBaseDir, bool offlineMode,
    const LoadProgress& progressHandler, const downloader::DownloadContext& context) {
    report(progressHandler, 0.0, "Downloading segmentation model...");
    const std::filesystem::path segmentationFolder =
        downloader::getCacheDirectory(segModelId, cacheBaseDir, cacheName, context);
    downloader::downloadWeights(
        segModelId, segmentationFolder, {}, offlineMode, std::nullopt,
        [&](double fraction) { report(progressHandler, 0.3 * fraction, "Downloading segmentation weights..."); },
        context);
    auto segmentation = std::make_shared<SegmentationModel>(SegmentationConfig::defaultConfig());
    SegmentationWeightLoader::loadWeights(*segmentation, segmentationFolder);

    report(progressHandler, 0.3, "Downloading speaker embedding model...");
    const std::string embeddingId = embModelId.value_or(
        embeddingEngine == WeSpeakerEngine::coreml ? WeSpeakerModel::defaultCoreMLModelId : WeSpeakerModel::defaultModelId);
    auto embedding = WeSpeakerModel::fromPretrained(embModelId, embeddingEngine,
                                                    folderUnder(embeddingId, cacheBaseDir, context), offlineMode,
                                                    scaled(progressHandler, 0.3, 0.4), context);

    std::shared_ptr<SileroVADModel> vad;
    if (useVADFilter) {
        report(progressHandler, 0.7, "Downloading VAD filter model...");
        vad = SileroVADModel::fromPretrained(vadModelId, SileroVADEngine::mlx,
                                             folderUnder(vadModelId, cacheBaseDir, context), offlineMode,
                                             scaled(progressHandler, 0.7, 0.25), context);
    }
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<PyannoteDiarizationPipeline>(std::move(segmentation), SegmentationConfig::defaultConfig(),
                                                         std::move(embedding), std::move(vad));
}

}  // namespace speechvad
