#include "MLXCommon/LSTM/EncodecLSTMCell.hpp"

#include "MLXCommon/LSTM/LSTMSequence.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

EncodecLSTMCell::EncodecLSTMCell(std::int64_t inputSize, std::int64_t hiddenSize) : hiddenSize_(hiddenSize) {
    registerParameter("Wx", mlx::zeros({4 * hiddenSize, inputSize}));
    registerParameter("Wh", mlx::zeros({4 * hiddenSize, hiddenSize}));
    registerParameter("bias", mlx::zeros({4 * hiddenSize}));
}

MLXArray EncodecLSTMCell::operator()(const MLXArray& x) const {
    return runLSTMSequence(x, parameter("Wx"), parameter("Wh"), parameter("bias"), hiddenSize_);
}

MLXArray runBidirectional(const MLXArray& x, const EncodecLSTMCell& forward, const EncodecLSTMCell& backward) {
    return mlx::concatenate({forward(x), reversedInTime(backward(reversedInTime(x)))}, -1);
}

}  // namespace mlxcommon
