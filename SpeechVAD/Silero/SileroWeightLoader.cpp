#include "SpeechVAD/Silero/SileroWeightLoader.hpp"

#include <fmt/format.h>

#include "MLXCommon/Weights/WeightLoadingError.hpp"
#include "Platform/MLX/IO/Safetensors.hpp"

namespace speechvad::SileroWeightLoader {
namespace {

std::string shapeText(const platform::mlx::Shape& shape) {
    std::string text;
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return "[" + text + "]";
}

// A wrong shape would only fail, or silently misread, deep inside a later forward pass.
void checkShapes(const SileroVADNetwork& model, const platform::mlx::WeightMap& weights) {
    const platform::mlx::WeightMap current = model.parameters();
    for (const auto& [key, array] : weights) {
        auto found = current.find(key);
        if (found != current.end() && found->second.shape() != array.shape())
            throw mlxcommon::WeightLoadingError::incompatibleWeights(
                fmt::format("{} is {} in the file but {} in the Silero VAD network", key, shapeText(array.shape()),
                            shapeText(found->second.shape())));
    }
}

}  // namespace

void loadWeights(SileroVADNetwork& model, const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "model.safetensors";
    if (!std::filesystem::exists(file)) throw mlxcommon::WeightLoadingError::noWeightsFound(folder);
    platform::mlx::WeightMap weights = platform::mlx::loadSafetensors(file);
    checkShapes(model, weights);
    model.update(weights);
}

}  // namespace speechvad::SileroWeightLoader
