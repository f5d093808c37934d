#pragma once

#include <filesystem>
#include <memory>

#include "HollowfenCore/Models/ModelState.hpp"
#include "Platform/CoreML/MLModel.hpp"

namespace susurrant {

// One of the three Whisper models (mel, encoder, decoder) behind the stage
// that runs it. The main class loads the stages before it uses them; nothing
// here is locked.
class WhisperMLModel {
public:
    virtual ~WhisperMLModel() = default;

    // Loads the compiled model with only the compute units set. A prewarm load
    // releases the model at once, so the stage ends unloaded. A failed load
    // passes the platform's error on and keeps the earlier model.
    virtual void loadModel(const std::filesystem::path& url, platform::coreml::MLComputeUnits computeUnits,
                           bool prewarmMode);
    virtual void unloadModel();
    hollowfen::ModelState modelState() const;

    std::shared_ptr<platform::coreml::MLModel> model;
};

}  // namespace susurrant
