#include "Platform/MLX/Ops/Activations.hpp"

#include "Platform/MLX/ArrayAccess.hpp"

#include <cmath>

namespace platform::mlx {

namespace {
float logistic(float x) { return 1.0f / (1.0f + std::exp(-x)); }
}  // namespace

MLXArray sigmoid(const MLXArray& x) { return detail::mapFloat(x, logistic); }

MLXArray silu(const MLXArray& x) {
    return detail::mapFloat(x, [](float v) { return v * logistic(v); });
}

MLXArray gelu(const MLXArray& x) {
    return detail::mapFloat(x, [](float v) { return v * (1.0f + std::erf(v * 0.70710678118654752f)) * 0.5f; });
}

MLXArray relu(const MLXArray& x) {
    return detail::mapFloat(x, [](float v) { return v > 0.0f ? v : 0.0f; });
}

MLXArray leakyRelu(const MLXArray& x, float slope) {
    return detail::mapFloat(x, [slope](float v) { return std::max(v, slope * v); });
}

}  // namespace platform::mlx
