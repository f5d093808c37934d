#include "SpeechVAD/LSTM/LSTMLayer.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Random.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

LSTMLayer::LSTMLayer(std::int64_t inputSize, std::int64_t hiddenSize) : hiddenSize_(hiddenSize) {
    const double scale = 1.0f / std::sqrt(static_cast<float>(hiddenSize));
    registerParameter("Wx", mlx::random::uniform(-scale, scale, {4 * hiddenSize, inputSize}));
    registerParameter("Wh", mlx::random::uniform(-scale, scale, {4 * hiddenSize, hiddenSize}));
    registerParameter("bias", mlx::random::uniform(-scale, scale, {4 * hiddenSize}));
}

MLXArray LSTMLayer::operator()(const MLXArray& x) const {
    const int timeAxis = x.ndim() - 2;
    const std::int64_t steps = x.dim(timeAxis);
    if (steps < 1) throw mlx::MLXError(mlx::MLXError::Kind::invalidArgument, "An LSTM layer needs at least one time step.");
    const std::int64_t h = hiddenSize_;
    MLXArray projected = mlx::add(mlx::matmul(x, mlx::transpose(parameter("Wx"))), parameter("bias"));
    MLXArray recurrent = mlx::transpose(parameter("Wh"));
    std::optional<MLXArray> hidden, cell;
    std::vector<MLXArray> states;
    for (std::int64_t t = 0; t < steps; ++t) {
        MLXArray gates = mlx::squeeze(mlx::sliceAxis(projected, timeAxis, t, t + 1), {timeAxis});
        if (hidden) gates = mlx::add(gates, mlx::matmul(*hidden, recurrent));
        const int last = gates.ndim() - 1;
        MLXArray input = mlx::sigmoid(mlx::sliceAxis(gates, last, 0, h));
        MLXArray forget = mlx::sigmoid(mlx::sliceAxis(gates, last, h, 2 * h));
        MLXArray candidate = mlx::tanh(mlx::sliceAxis(gates, last, 2 * h, 3 * h));
        MLXArray output = mlx::sigmoid(mlx::sliceAxis(gates, last, 3 * h, 4 * h));
        cell = cell ? forget * *cell + input * candidate : input * candidate;
        hidden = output * mlx::tanh(*cell);
        states.push_back(*hidden);
    }
    return mlx::stack(states, timeAxis);
}

}  // namespace speechvad
