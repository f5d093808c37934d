#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "TidewaterAudio/Shared/Download/DownloadProgress.hpp"
#include "TidewaterAudio/Shared/Download/HubSession.hpp"

namespace tidewater {

// The four loaded bundles of the offline diarizer and the PLDA variances.
// Copies share the loaded models, so one load serves many runs.
struct OfflineDiarizerModels {
    std::shared_ptr<platform::coreml::MLModel> segmentationModel;
    std::shared_ptr<platform::coreml::MLModel> fbankModel;
    std::shared_ptr<platform::coreml::MLModel> embeddingModel;
    std::shared_ptr<platform::coreml::MLModel> pldaRhoModel;
    std::vector<double> pldaPsi;
    double compilationDuration = 0;

    // The toolkit's models folder, without a repository folder.
    static std::filesystem::path defaultModelsDirectory();
    // The cache folder of the diarizer repository below a models folder.
    static std::filesystem::path repositoryFolder(const std::filesystem::path& modelsFolder);

    // One attempt: downloads what the cache lacks, loads the bundles (FBank
    // on the CPU only) and reads psi. It never purges; the caller decides on
    // the one repair a preparation may make. `session` nullptr is the shared hub.
    static OfflineDiarizerModels load(const std::optional<std::filesystem::path>& from = std::nullopt,
                                      const std::optional<platform::coreml::MLModelConfiguration>& configuration =
                                          std::nullopt,
                                      const DownloadProgressHandler& progressHandler = {},
                                      const HubSession* session = nullptr, std::stop_token stop = {});

    // Psi from the first "plda-parameters.json" of the candidate places.
    static std::vector<double> loadPLDAPsi(const std::filesystem::path& folder);
    // ".cpuOnly", ".cpuAndGPU", ".all", ".cpuAndNeuralEngine".
    static std::string computeUnitsName(platform::coreml::MLComputeUnits units);
};

}  // namespace tidewater
