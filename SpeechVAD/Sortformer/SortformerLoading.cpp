#include "AudioCommon/CoreML/CoreMLComputeUnitsResolver.hpp"
#include "AudioCommon/CoreML/CoreMLLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"
#include "SpeechVAD/Sortformer/SortformerDiarizer.hpp"

namespace speechvad {
namespace {

namespace coreml = platform::coreml;
namespace downloader = audiocommon::HuggingFaceDownloader;
using audiocommon::AudioModelError;

void report(const SortformerDiarizer::LoadProgress& handler, double fraction, const std::string& text) {
    if (handler) handler(fraction, text);
}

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
    const std::filesystem::path compiled = folder / "Sortformer.mlmodelc";
    if (!std::filesystem::exists(compiled)) {
        throw AudioModelError::modelLoadFailed(modelId, "CoreML model not found at " + compiled.string());
    }
    std::shared_ptr<coreml::MLModel> model;
    try {
        model = audiocommon::CoreMLLoader::load(
            compiled, audiocommon::CoreMLComputeUnitsResolver::resolved(coreml::MLComputeUnits::cpuAndNeuralEngine),
            "Sortformer");
    } catch (const std::exception&) {
        throw AudioModelError::modelLoadFailed(modelId, "Failed to load CoreML model", std::current_exception());
    }
    const SortformerConfig config = SortformerConfig::defaultConfig();
    auto wrapped = std::make_shared<SortformerCoreMLModel>(std::move(model), config);
    report(progressHandler, 1.0, "Ready");
    return std::make_shared<SortformerDiarizer>(std::move(wrapped), config);
}

}  // namespace speechvad
