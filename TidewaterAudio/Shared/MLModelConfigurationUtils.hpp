#pragma once

#include <filesystem>
#include <optional>

#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "TidewaterAudio/Repo.hpp"

namespace tidewater {

class MLModelConfigurationUtils {
public:
    // Those compute units, low-precision accumulation on the GPU allowed.
    static platform::coreml::MLModelConfiguration defaultConfiguration(platform::coreml::MLComputeUnits computeUnits);
    // $XDG_DATA_HOME/TidewaterAudio/Models, or a repository's folder in it.
    // Nothing is created.
    static std::filesystem::path defaultModelsDirectory(const std::optional<Repo>& repo = std::nullopt);
};

}  // namespace tidewater
