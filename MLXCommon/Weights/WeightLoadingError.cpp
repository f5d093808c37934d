#include "MLXCommon/Weights/WeightLoadingError.hpp"

namespace mlxcommon {

WeightLoadingError WeightLoadingError::noWeightsFound(const std::filesystem::path& folder) {
    return {Kind::noWeightsFound, "No safetensors files found in: " + folder.string()};
}

WeightLoadingError WeightLoadingError::incompatibleWeights(const std::string& detail) {
    return {Kind::incompatibleWeights, "Incompatible weights: " + detail};
}

WeightLoadingError WeightLoadingError::missingRequiredWeight(const std::string& name) {
    return {Kind::missingRequiredWeight, "Missing required weight: " + name};
}

}  // namespace mlxcommon
