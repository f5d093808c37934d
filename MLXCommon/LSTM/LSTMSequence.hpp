#pragma once

#include <cstdint>

#include "Platform/MLX/MLXArray.hpp"

namespace mlxcommon {

using platform::mlx::MLXArray;

// One LSTM layer over a whole sequence from zero state: `wx` [4H, input],
// `wh` [4H, H] and one `bias` [4H], the gates in the order input, forget,
// cell candidate, output. x [..., T, input] to the hidden state of every
// step, [..., T, H]; T ≥ 1.
MLXArray runLSTMSequence(const MLXArray& x, const MLXArray& wx, const MLXArray& wh, const MLXArray& bias,
                         std::int64_t hiddenSize);

// x with its time axis (the one before the last) in reverse order.
MLXArray reversedInTime(const MLXArray& x);

}  // namespace mlxcommon
