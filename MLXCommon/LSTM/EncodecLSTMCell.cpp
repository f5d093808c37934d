#include "MLXCommon/LSTM/EncodecLSTMCell.hpp"

#include <vector>

#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace mlxcommon {
namespace {

namespace mlx = platform::mlx;

MLXArray reversedInTime(const MLXArray& x) {
    MLXArray order = mlx::arange(x.dim(1) - 1, -1, -1);
    return mlx::take(x, order, 1);
}

}  // namespace

EncodecLSTMCell::EncodecLSTMCell(std::int64_t inputSize, std::int64_t hiddenSize) : hiddenSize_(hiddenSize) {
    registerParameter("Wx", mlx::zeros({4 * hiddenSize, inputSize}));
    registerParameter("Wh", mlx::zeros({4 * hiddenSize, hiddenSize}));
    registerParameter("bias", mlx::zeros({4 * hiddenSize}));
}

MLXArray EncodecLSTMCell::operator()(const MLXArray& x) const {
    const std::int64_t h = hiddenSize_;
    MLXArray projected = mlx::add(mlx::matmul(x, mlx::transpose(parameter("Wx"))), parameter("bias"));
    MLXArray recurrent = mlx::transpose(parameter("Wh"));
    MLXArray hidden = mlx::zeros({x.dim(0), h}, x.dtype());
    MLXArray cell = hidden;
    std::vector<MLXArray> steps;
    for (std::int64_t t = 0; t < x.dim(1); ++t) {
        MLXArray z = mlx::add(mlx::squeeze(mlx::sliceAxis(projected, 1, t, t + 1), {1}), mlx::matmul(hidden, recurrent));
        MLXArray input = mlx::sigmoid(mlx::sliceAxis(z, 1, 0, h));
        MLXArray forget = mlx::sigmoid(mlx::sliceAxis(z, 1, h, 2 * h));
        MLXArray candidate = mlx::tanh(mlx::sliceAxis(z, 1, 2 * h, 3 * h));
        MLXArray output = mlx::sigmoid(mlx::sliceAxis(z, 1, 3 * h, 4 * h));
        cell = forget * cell + input * candidate;
        hidden = output * mlx::tanh(cell);
        steps.push_back(hidden);
    }
    return mlx::stack(steps, 1);
}

MLXArray runBidirectional(const MLXArray& x, const EncodecLSTMCell& forward, const EncodecLSTMCell& backward) {
    return mlx::concatenate({forward(x), reversedInTime(backward(reversedInTime(x)))}, -1);
}

}  // namespace mlxcommon
