#include "MLXCommon/LSTM/LSTMSequence.hpp"

#include <optional>
#include <vector>

#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace mlxcommon {

namespace mlx = platform::mlx;

MLXArray runLSTMSequence(const MLXArray& x, const MLXArray& wx, const MLXArray& wh, const MLXArray& bias,
                         std::int64_t hiddenSize) {
    const int timeAxis = x.ndim() - 2;
    const std::int64_t steps = x.dim(timeAxis);
    if (steps < 1)
        throw mlx::MLXError(mlx::MLXError::Kind::invalidArgument, "An LSTM layer needs at least one time step.");
    const std::int64_t h = hiddenSize;
    MLXArray projected = mlx::add(mlx::matmul(x, mlx::transpose(wx)), bias);
    MLXArray recurrent = mlx::transpose(wh);
    std::optional<MLXArray> hidden, cell;
    std::vector<MLXArray> states;
    for (std::int64_t t = 0; t < steps; ++t) {
        MLXArray gates = mlx::squeeze(mlx::sliceAxis(projected, timeAxis, t, t + 1), {timeAxis});
        // From zero state the first step has no recurrent term.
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

MLXArray reversedInTime(const MLXArray& x) {
    const int timeAxis = x.ndim() - 2;
    return mlx::take(x, mlx::arange(x.dim(timeAxis) - 1, -1, -1), timeAxis);
}

}  // namespace mlxcommon
