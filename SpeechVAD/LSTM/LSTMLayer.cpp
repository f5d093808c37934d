#include "SpeechVAD/LSTM/LSTMLayer.hpp"

#include <cmath>

#include "MLXCommon/LSTM/LSTMSequence.hpp"
#include "Platform/MLX/Ops/Random.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

LSTMLayer::LSTMLayer(std::int64_t inputSize, std::int64_t hiddenSize) : hiddenSize_(hiddenSize) {
    const double scale = 1.0f / std::sqrt(static_cast<float>(hiddenSize));
    registerParameter("Wx", mlx::random::uniform(-scale, scale, {4 * hiddenSize, inputSize}));
    registerParameter("Wh", mlx::random::uniform(-scale, scale, {4 * hiddenSize, hiddenSize}));
    registerParameter("bias", mlx::random::uniform(-scale, scale, {4 * hiddenSize}));
}

MLXArray LSTMLayer::operator()(const MLXArray& x) const {
    return mlxcommon::runLSTMSequence(x, parameter("Wx"), parameter("Wh"), parameter("bias"), hiddenSize_);
}

}  // namespace speechvad
