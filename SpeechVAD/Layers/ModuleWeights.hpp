#pragma once

#include <filesystem>
#include <string>

#include "MLXCommon/Module/Module.hpp"

namespace speechvad::ModuleWeights {

// Fills `module` from "model.safetensors" in `folder`. Every key of the
// file must name a parameter, with that parameter's shape; parameters the
// file lacks keep their values. Throws WeightLoadingError::noWeightsFound
// (with the folder), MLXError for a key that names no parameter, or
// WeightLoadingError::incompatibleWeights naming `modelName` for a shape
// that does not fit (which would otherwise fail, or misread, deep inside a
// later forward pass).
void loadModelFile(mlxcommon::Module& module, const std::filesystem::path& folder, const std::string& modelName);

}  // namespace speechvad::ModuleWeights
