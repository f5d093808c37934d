#pragma once

#include <filesystem>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace mlxcommon {

// Why a model's weights could not be taken from its folder.
class WeightLoadingError : public platform::Error {
public:
    enum class Kind { noWeightsFound, incompatibleWeights, missingRequiredWeight };

    // "No safetensors files found in: " + the folder.
    static WeightLoadingError noWeightsFound(const std::filesystem::path& folder);
    // "Incompatible weights: " + the detail.
    static WeightLoadingError incompatibleWeights(const std::string& detail);
    // "Missing required weight: " + the name.
    static WeightLoadingError missingRequiredWeight(const std::string& name);

    Kind kind() const { return kind_; }

private:
    WeightLoadingError(Kind kind, const std::string& description) : Error(description), kind_(kind) {}

    Kind kind_;
};

}  // namespace mlxcommon
