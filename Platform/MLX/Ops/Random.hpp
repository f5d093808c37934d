#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <cstdint>

namespace platform::mlx::random {

// One process-wide generator, as MLX's default key: seeding it makes the
// numbers that follow repeatable.
void seed(std::uint64_t value);
// Values drawn independently and uniformly from [low, high).
MLXArray uniform(double low, double high, const Shape& shape, Dtype dtype = Dtype::float32);

}  // namespace platform::mlx::random
