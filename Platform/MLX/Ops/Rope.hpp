#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace platform::mlx::fast {

// Rotary position embedding of x [..., T, D] (positions along the
// second-to-last axis): the first `dims` features (even) are turned in
// pairs by the angle (offset + t) · scale · base^(−2i / dims), i < dims / 2.
// `traditional` pairs neighbours (x[2i], x[2i + 1]); otherwise the two
// halves (x[i], x[i + dims / 2]). Features past `dims` pass unchanged.
MLXArray rope(const MLXArray& x, int dims, bool traditional, float base, float scale, int offset);

}  // namespace platform::mlx::fast
