#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace platform::mlx {

// Computed in float32; the result keeps a float input's type.
MLXArray sigmoid(const MLXArray& x);
MLXArray silu(const MLXArray& x);
// The exact form x · (1 + erf(x / √2)) / 2, not the tanh approximation.
MLXArray gelu(const MLXArray& x);
MLXArray relu(const MLXArray& x);
// max(x, slope · x).
MLXArray leakyRelu(const MLXArray& x, float slope = 0.01f);

}  // namespace platform::mlx
