#include "Susurrant/Core/Models/FeatureOutput.hpp"

#include "Susurrant/Utilities/WhisperError.hpp"

namespace susurrant {

using platform::coreml::MLMultiArray;

MLMultiArray FeatureOutput::required(const std::string& name) const {
    auto array = optional(name);
    if (!array) {
        throw WhisperError::decodingFailed("The model gave no \"" + name +
                                           "\" output; check that the model files match this engine.");
    }
    return *array;
}

std::optional<MLMultiArray> FeatureOutput::optional(const std::string& name) const {
    auto value = provider.featureValue(name);
    if (!value) return std::nullopt;
    return value->multiArrayValue();
}

}  // namespace susurrant
