#include "Platform/MLX/Ops/Normalization.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"

#include <fmt/format.h>

#include <cmath>

namespace platform::mlx::fast {

namespace {

// The per-feature parameter as float32 values (read in place when it is
// one already), or none when absent.
std::optional<detail::FloatBuffer> featureParameter(const std::optional<MLXArray>& parameter, std::int64_t features,
                                                    const char* what) {
    if (!parameter) return std::nullopt;
    if (parameter->ndim() != 1 || parameter->dim(0) != features) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("The norm {} has shape {} but the input has {} features", what,
                                   shapeText(parameter->shape()), features));
    }
    return std::optional<detail::FloatBuffer>(std::in_place, *parameter);
}

template <class RowFn>
MLXArray normalizeRows(const MLXArray& x, RowFn rowFn) {
    if (x.ndim() == 0) throw MLXError(MLXError::Kind::shapeMismatch, "A norm needs at least one dimension");
    const std::int64_t features = x.dim(-1);
    const std::int64_t rows = features == 0 ? 0 : x.size() / features;
    const detail::FloatBuffer in(x);
    return detail::makeFloatArray(x.shape(), detail::floatResultType(x.dtype()), [&](float* out) {
        detail::forRange(rows, features * 4, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t row = begin; row < end; ++row) {
                rowFn(in.data() + row * features, out + row * features, features);
            }
        });
    });
}

}  // namespace

MLXArray layerNorm(const MLXArray& x, const std::optional<MLXArray>& weight, const std::optional<MLXArray>& bias,
                   float eps) {
    const std::int64_t features = x.ndim() == 0 ? 0 : x.dim(-1);
    const std::optional<detail::FloatBuffer> weights = featureParameter(weight, features, "weight");
    const std::optional<detail::FloatBuffer> offsets = featureParameter(bias, features, "bias");
    const float* w = weights ? weights->data() : nullptr;
    const float* b = offsets ? offsets->data() : nullptr;
    return normalizeRows(x, [&](const float* in, float* out, std::int64_t n) {
        double total = 0;
        for (std::int64_t i = 0; i < n; ++i) total += in[i];
        const double mean = total / static_cast<double>(n);
        double squares = 0;
        for (std::int64_t i = 0; i < n; ++i) squares += (in[i] - mean) * (in[i] - mean);
        const float inverse = static_cast<float>(1.0 / std::sqrt(squares / static_cast<double>(n) + eps));
        for (std::int64_t i = 0; i < n; ++i) {
            float v = (in[i] - static_cast<float>(mean)) * inverse;
            if (w != nullptr) v *= w[i];
            if (b != nullptr) v += b[i];
            out[i] = v;
        }
    });
}

MLXArray rmsNorm(const MLXArray& x, const std::optional<MLXArray>& weight, float eps) {
    const std::int64_t features = x.ndim() == 0 ? 0 : x.dim(-1);
    const std::optional<detail::FloatBuffer> weights = featureParameter(weight, features, "weight");
    const float* w = weights ? weights->data() : nullptr;
    return normalizeRows(x, [&](const float* in, float* out, std::int64_t n) {
        // Eight running sums in double, a shape the compiler vectorizes.
        double partial[8] = {};
        std::int64_t i = 0;
        for (; i + 8 <= n; i += 8) {
            for (int lane = 0; lane < 8; ++lane) partial[lane] += static_cast<double>(in[i + lane]) * in[i + lane];
        }
        double squares = 0;
        for (; i < n; ++i) squares += static_cast<double>(in[i]) * in[i];
        for (double p : partial) squares += p;
        const float inverse = static_cast<float>(1.0 / std::sqrt(squares / static_cast<double>(n) + eps));
        if (w == nullptr) {
            for (std::int64_t j = 0; j < n; ++j) out[j] = in[j] * inverse;
        } else {
            for (std::int64_t j = 0; j < n; ++j) out[j] = in[j] * inverse * w[j];
        }
    });
}

}  // namespace platform::mlx::fast
