#include "SpeechVAD/Loading/ModelLoading.hpp"
#include "SpeechVAD/Sortformer/SortformerDiarizer.hpp"

namespace speechvad {
namespace {

namespace downloader = audiocommon::HuggingFaceDownloader;
using ModelLoading::report;

}  // namespace

std::shared_ptr<SortformerDiarizer> SortformerDiarizer::fromPretrained(const std::string& modelId,
                                                                       const std::optional<std::filesystem::path>& cacheDir,
                                                                       bool offlineMode,
                                                                       const LoadProgress& progressHandler,
                                                                       const downloader::DownloadContext& context) {
    report(progressHandler, 0.0, "Downloading Sortformer model...");
    const std::filesystem::path folder =
        cacheDir ? *cacheDir : downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    downloader::downloadWeights(
        modelId, folder, {"Sortformer.mlmodelc/**", "config.json"}, offlineMode, std::nullopt,
        [&](double fraction) { report(progressHandler, fraction * 0.8, "Downloading Sortformer model..."); }, context);

    report(progressHandler, 0.8, "Loading CoreML model...");
    auto model = ModelLoading::loadCompiledModel(modelId, folder / "Sortformer.mlmodelc", "Sortformer");
    const SortformerConfig config = SortformerConfig::defaultConfig();
    auto wrapped = std::make_shared<SortformerCoreMLModel>(std::move(model), config);
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<SortformerDiarizer>(std::move(wrapped), config);
}

}  // namespace speechvad
