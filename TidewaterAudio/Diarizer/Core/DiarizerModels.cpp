#include "TidewaterAudio/Diarizer/Core/DiarizerModels.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "Platform/Files/ContainedPath.hpp"
#include "TidewaterAudio/DiarizationModelNames.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Repo.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;
using platform::coreml::MLComputeUnits;
using platform::coreml::MLModelConfiguration;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::shared_ptr<PredictionModel> modelNamed(const ModelHub::Models& models, std::string_view name) {
    const auto found = models.find(std::string(name));
    if (found == models.end()) throw DiarizerError(DiarizerError::Kind::modelDownloadFailed);
    return std::make_shared<CoreMLPredictionModel>(found->second);
}

}  // namespace

const std::set<std::string>& DiarizerModels::requiredModelNames() {
    static const std::set<std::string> names = ModelNames::Diarizer::requiredModels();
    return names;
}

DiarizerModels DiarizerModels::download(const std::optional<fs::path>& folder,
                                        const std::optional<MLModelConfiguration>& configuration,
                                        const DownloadProgressHandler& progressHandler) {
    const AppLogger logger("DiarizerModels");
    logger.info("Checking for diarizer models...");
    const auto start = std::chrono::steady_clock::now();
    const fs::path directory = folder.value_or(defaultModelsDirectory());
    const fs::path cacheRoot = MLModelConfigurationUtils::defaultModelsDirectory();
    if (!platform::files::liesInside(directory, cacheRoot)) {
        throw DiarizerError::processingFailed("the models folder " + directory.string() +
                                              " lies outside the model cache " + cacheRoot.string() +
                                              "; pass a folder inside it, or none for the default");
    }
    const MLModelConfiguration settings = configuration.value_or(defaultConfiguration());
    const std::vector<std::string> names(requiredModelNames().begin(), requiredModelNames().end());
    const ModelHub::Models models = ModelHub::loadModels(Repo::diarizer, names, directory.parent_path(),
                                                         settings.computeUnits, std::nullopt, progressHandler);
    DiarizerModels result{modelNamed(models, ModelNames::Diarizer::segmentationFile),
                          modelNamed(models, ModelNames::Diarizer::embeddingFile), 0.0};
    result.compilationDuration = secondsSince(start);
    return result;
}

DiarizerModels DiarizerModels::downloadIfNeeded(const std::optional<fs::path>& folder,
                                                const std::optional<MLModelConfiguration>& configuration,
                                                const DownloadProgressHandler& progressHandler) {
    return download(folder, configuration, progressHandler);
}

DiarizerModels DiarizerModels::load(const std::optional<fs::path>& folder,
                                    const std::optional<MLModelConfiguration>& configuration,
                                    const DownloadProgressHandler& progressHandler) {
    return download(folder, configuration, progressHandler);
}

DiarizerModels DiarizerModels::load(const fs::path& localSegmentationModel, const fs::path& localEmbeddingModel,
                                    const std::optional<MLModelConfiguration>& configuration) {
    const AppLogger logger("DiarizerModels");
    logger.info("Loading predownloaded models");
    const MLModelConfiguration settings = configuration.value_or(defaultConfiguration());
    const auto start = std::chrono::steady_clock::now();
    auto segmentation = CoreMLPredictionModel::load(localSegmentationModel, settings);
    auto embedding = CoreMLPredictionModel::load(localEmbeddingModel, settings);
    return {std::move(segmentation), std::move(embedding), secondsSince(start)};
}

fs::path DiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(Repo::diarizer);
}

MLModelConfiguration DiarizerModels::defaultConfiguration() {
    const MLComputeUnits units = std::getenv("CI") != nullptr ? MLComputeUnits::cpuAndNeuralEngine : MLComputeUnits::all;
    MLModelConfiguration configuration = MLModelConfigurationUtils::defaultConfiguration(units);
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

}  // namespace tidewater
