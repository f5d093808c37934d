#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "TidewaterAudio/Shared/Download/DownloadProgress.hpp"
#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace tidewater {

// The two networks of the online diarizer and the time it took to get them.
struct DiarizerModels {
    std::shared_ptr<PredictionModel> segmentationModel;
    std::shared_ptr<PredictionModel> embeddingModel;
    double compilationDuration = 0.0;

    // "pyannote_segmentation.mlmodelc" and "wespeaker_v2.mlmodelc".
    static const std::set<std::string>& requiredModelNames();

    // Loads both networks through the model hub, downloading what the cache
    // lacks. `folder` is the diarizer repository's cache folder; the hub works
    // in the folder that holds it and may purge the repository folder there,
    // so a folder outside the toolkit's model cache is refused
    // (DiarizerError::processingFailed). Only the configuration's compute
    // units reach the hub.
    static DiarizerModels download(const std::optional<std::filesystem::path>& folder = std::nullopt,
                                   const std::optional<platform::coreml::MLModelConfiguration>& configuration = std::nullopt,
                                   const DownloadProgressHandler& progressHandler = {});
    static DiarizerModels downloadIfNeeded(
        const std::optional<std::filesystem::path>& folder = std::nullopt,
        const std::optional<platform::coreml::MLModelConfiguration>& configuration = std::nullopt,
        const DownloadProgressHandler& progressHandler = {});
    static DiarizerModels load(const std::optional<std::filesystem::path>& folder,
                               const std::optional<platform::coreml::MLModelConfiguration>& configuration = std::nullopt,
                               const DownloadProgressHandler& progressHandler = {});
    // Two compiled bundles given by path; a loading error passes unchanged.
    static DiarizerModels load(const std::filesystem::path& localSegmentationModel,
                               const std::filesystem::path& localEmbeddingModel,
                               const std::optional<platform::coreml::MLModelConfiguration>& configuration = std::nullopt);

    static std::filesystem::path defaultModelsDirectory();
    // CPU and Neural Engine when the environment has "CI", else every unit.
    static platform::coreml::MLModelConfiguration defaultConfiguration();
};

}  // namespace tidewater
