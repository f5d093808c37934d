#include "SpeechVAD/Layers/ModuleWeights.hpp"

#include <fmt/format.h>

#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "Platform/MLX/IO/Safetensors.hpp"
#include "Platform/MLX/Shape.hpp"

namespace speechvad::ModuleWeights {
namespace {

void checkShapes(const mlxcommon::Module& module, const platform::mlx::WeightMap& weights, const std::string& modelName) {
    const platform::mlx::WeightMap current = module.parameters();
    for (const auto& [key, array] : weights) {
        auto found = current.find(key);
        if (found != current.end() && found->second.shape() != array.shape())
            throw mlxcommon::WeightLoadingError::incompatibleWeights(
                fmt::format("{} is {} in the file but {} in the {}", key, platform::mlx::shapeText(array.shape()),
                            platform::mlx::shapeText(found->second.shape()), modelName));
    }
}

}  // namespace

void loadModelFile(mlxcommon::Module& module, const std::filesystem::path& folder, const std::string& modelName) {
    const std::filesystem::path file = folder / "model.safetensors";
    if (!std::filesystem::exists(file)) throw mlxcommon::WeightLoadingError::noWeightsFound(folder);
    const platform::mlx::WeightMap weights = platform::mlx::loadSafetensors(file);
    checkShapes(module, weights, modelName);
    module.update(weights);
}

}  // namespace speechvad::ModuleWeights
