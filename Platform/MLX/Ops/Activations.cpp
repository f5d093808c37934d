#include "Platform/MLX/Ops/Activations.hpp"

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/MLX/ArrayAccess.hpp"

#include <cmath>

namespace platform::mlx {

namespace {
float logistic(float x) { return 1.0f / (1.0f + std::exp(-x)); }
}  // namespace

MLXArray sigmoid(const MLXArray& x) { return detail::mapFloat(x, logistic); }

// x / (1 + e^−x), with e^−x from the vectorised exp: a decoder step takes
// silu of every MLP activation.
MLXArray silu(const MLXArray& x) {
    const detail::FloatBuffer in(x);
    return detail::makeFloatArray(x.shape(), detail::floatResultType(x.dtype()), [&](float* out) {
        const float* source = in.data();
        detail::forRange(x.size(), 16, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i) out[i] = -source[i];
            accelerate::vexp(out + begin, out + begin, end - begin);
            for (std::int64_t i = begin; i < end; ++i) out[i] = source[i] / (1.0f + out[i]);
        });
    });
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
