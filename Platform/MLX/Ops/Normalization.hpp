#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <optional>

namespace platform::mlx::fast {

// Over the last axis, computed in float32; the result keeps x's float type.
// (x − mean) / √(variance + eps) · weight + bias, each of weight and bias optional.
MLXArray layerNorm(const MLXArray& x, const std::optional<MLXArray>& weight, const std::optional<MLXArray>& bias,
                   float eps);
// x / √(mean(x²) + eps) · weight.
MLXArray rmsNorm(const MLXArray& x, const std::optional<MLXArray>& weight, float eps);

}  // namespace platform::mlx::fast
