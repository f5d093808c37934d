#include "Platform/MLX/Ops/Creation.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <cmath>

namespace platform::mlx {

MLXArray full(const Shape& shape, double value, Dtype dtype) {
    return broadcastTo(MLXArray::scalar(value, dtype), shape).contiguous();
}

MLXArray zeros(const Shape& shape, Dtype dtype) { return MLXArray::allocateZeroed(shape, dtype); }

MLXArray ones(const Shape& shape, Dtype dtype) { return full(shape, 1.0, dtype); }
MLXArray zerosLike(const MLXArray& a) { return zeros(a.shape(), a.dtype()); }
MLXArray onesLike(const MLXArray& a) { return ones(a.shape(), a.dtype()); }

MLXArray arange(double start, double stop, double step, Dtype dtype) {
    if (step == 0.0 || !std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(step)) {
        throw MLXError(MLXError::Kind::invalidArgument, "arange: needs finite bounds and a step other than 0");
    }
    const double count = std::max(0.0, std::ceil((stop - start) / step));
    std::vector<double> values(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = start + static_cast<double>(i) * step;
    return detail::arrayFromValues(values.data(), {static_cast<std::int64_t>(values.size())}, dtype);
}

MLXArray arange(std::int64_t stop, Dtype dtype) { return arange(0.0, static_cast<double>(stop), 1.0, dtype); }

}  // namespace platform::mlx
