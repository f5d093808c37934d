#include "SpeechVAD/LSTM/LSTMStack.hpp"

#include "MLXCommon/LSTM/LSTMSequence.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;

std::vector<std::shared_ptr<mlxcommon::Module>> asModules(const std::vector<std::shared_ptr<LSTMLayer>>& layers) {
    return {layers.begin(), layers.end()};
}

}  // namespace

LSTMStack::LSTMStack(std::vector<std::shared_ptr<LSTMLayer>> layers) : layers_(std::move(layers)) {
    registerChildList("layers", asModules(layers_));
}

MLXArray runBiLSTM(const MLXArray& x, const LSTMStack& forward, const LSTMStack& backward) {
    const auto& forwardLayers = forward.layers();
    const auto& backwardLayers = backward.layers();
    if (backwardLayers.size() < forwardLayers.size())
        throw mlx::MLXError(mlx::MLXError::Kind::invalidArgument, "A bidirectional LSTM needs as many backward layers as forward layers.");
    MLXArray current = x;
    for (std::size_t k = 0; k < forwardLayers.size(); ++k) {
        MLXArray ahead = (*forwardLayers[k])(current);
        MLXArray behind = mlxcommon::reversedInTime((*backwardLayers[k])(mlxcommon::reversedInTime(current)));
        current = mlx::concatenate({ahead, behind}, -1);
    }
    return current;
}

}  // namespace speechvad
