#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace platform::mlx {

// Ascending along one axis; equal entries keep their order.
MLXArray sort(const MLXArray& a, int axis = -1);
// The positions that sort `a` along the axis, as uint32.
MLXArray argsort(const MLXArray& a, int axis = -1);
// The k largest entries along the axis, largest first.
MLXArray topk(const MLXArray& a, int k, int axis = -1);

}  // namespace platform::mlx
