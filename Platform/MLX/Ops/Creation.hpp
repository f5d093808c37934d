#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace platform::mlx {

MLXArray full(const Shape& shape, double value, Dtype dtype = Dtype::float32);
MLXArray zeros(const Shape& shape, Dtype dtype = Dtype::float32);
MLXArray ones(const Shape& shape, Dtype dtype = Dtype::float32);
MLXArray zerosLike(const MLXArray& a);
MLXArray onesLike(const MLXArray& a);
// start, start + step, … below stop.
MLXArray arange(double start, double stop, double step = 1.0, Dtype dtype = Dtype::int32);
MLXArray arange(std::int64_t stop, Dtype dtype = Dtype::int32);

}  // namespace platform::mlx
