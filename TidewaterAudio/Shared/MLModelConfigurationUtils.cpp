#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"

#include "Platform/XDG/XDGPaths.hpp"

namespace tidewater {

platform::coreml::MLModelConfiguration MLModelConfigurationUtils::defaultConfiguration(
    platform::coreml::MLComputeUnits computeUnits) {
    platform::coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

std::filesystem::path MLModelConfigurationUtils::defaultModelsDirectory(const std::optional<Repo>& repo) {
    std::filesystem::path folder = platform::xdg::dataHome() / "TidewaterAudio" / "Models";
    if (repo) folder /= repo->folderName();
    return folder;
}

}  // namespace tidewater
