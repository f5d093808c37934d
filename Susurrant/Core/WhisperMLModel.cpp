#include "Susurrant/Core/WhisperMLModel.hpp"

namespace susurrant {

void WhisperMLModel::loadModel(const std::filesystem::path& url, platform::coreml::MLComputeUnits computeUnits,
                               bool prewarmMode) {
    platform::coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    auto loaded = platform::coreml::MLModel::load(url, configuration);
    model = prewarmMode ? nullptr : std::move(loaded);
}

void WhisperMLModel::unloadModel() { model = nullptr; }

hollowfen::ModelState WhisperMLModel::modelState() const {
    return model ? hollowfen::ModelState::loaded : hollowfen::ModelState::unloaded;
}

}  // namespace susurrant
