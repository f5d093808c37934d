#pragma once

#include <cstdint>

#include "Platform/MLX/MLXArray.hpp"

namespace speechvad {

// Max pooling over time of x [B, T, C]: frame j is the maximum of input
// frames j·stride to j·stride + kernelSize − 1; a short tail is dropped.
platform::mlx::MLXArray maxPool1d(const platform::mlx::MLXArray& x, std::int64_t kernelSize, std::int64_t stride);

}  // namespace speechvad
