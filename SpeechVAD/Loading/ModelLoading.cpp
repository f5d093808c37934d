#include "SpeechVAD/Loading/ModelLoading.hpp"

#include "AudioCommon/CoreML/CoreMLComputeUnitsResolver.hpp"
#include "AudioCommon/CoreML/CoreMLLoader.hpp"
#include "AudioCommon/Errors/AudioModelError.hpp"

namespace speechvad::ModelLoading {

using audiocommon::AudioModelError;
namespace coreml = platform::coreml;

void report(const ProgressHandler& handler, double fraction, const std::string& text) {
    if (handler) handler(fraction, text);
}

const std::filesystem::path& requireCompiledModel(const std::string& modelId, const std::filesystem::path& bundle) {
    if (!std::filesystem::exists(bundle)) {
        throw AudioModelError::modelLoadFailed(modelId, "CoreML model not found at " + bundle.string());
    }
    return bundle;
}

std::shared_ptr<coreml::MLModel> loadCompiledModel(const std::string& modelId, const std::filesystem::path& bundle,
                                                   const std::string& displayName) {
    requireCompiledModel(modelId, bundle);
    try {
        return audiocommon::CoreMLLoader::load(
            bundle, audiocommon::CoreMLComputeUnitsResolver::resolved(coreml::MLComputeUnits::cpuAndNeuralEngine),
            displayName);
    } catch (const std::exception&) {
        throw AudioModelError::modelLoadFailed(modelId, "Failed to load CoreML model", std::current_exception());
    }
}

coreml::MLMultiArray outputArray(const coreml::MLFeatureProvider& outputs, const std::string& name,
                                 const std::string& operation, const std::string& missing, std::int64_t leastCount) {
    const std::optional<coreml::MLFeatureValue> value = outputs.featureValue(name);
    if (!value || !value->multiArrayValue() || value->multiArrayValue()->count() < leastCount) {
        throw AudioModelError::inferenceFailed(operation, missing);
    }
    return *value->multiArrayValue();
}

}  // namespace speechvad::ModelLoading
