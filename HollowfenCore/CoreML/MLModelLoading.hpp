#pragma once

#include <filesystem>

#include "Platform/CoreML/MLModelConfiguration.hpp"

namespace hollowfen {

// An object that owns one model. Loading blocks the calling worker thread.
class MLModelLoading {
public:
    virtual ~MLModelLoading() = default;
    virtual void loadModel(const std::filesystem::path& modelURL, platform::coreml::MLComputeUnits computeUnits,
                           bool prewarmMode) = 0;
    virtual void unloadModel() = 0;

    void loadModel(const std::filesystem::path& modelURL, platform::coreml::MLComputeUnits computeUnits) {
        loadModel(modelURL, computeUnits, false);
    }
};

}  // namespace hollowfen
