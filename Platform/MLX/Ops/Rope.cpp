#include "Platform/MLX/Ops/Rope.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"

#include <fmt/format.h>

#include <cmath>
#include <vector>

namespace platform::mlx::fast {

namespace {

// base^(−2i/dims) for each pair i, kept per thread for the last base and
// dims asked for: a decoder asks for the same ones at every step.
const std::vector<double>& frequencies(float base, int dims) {
    thread_local float cachedBase = 0;
    thread_local int cachedDims = 0;
    thread_local std::vector<double> cached;
    if (base != cachedBase || dims != cachedDims) {
        cached.resize(static_cast<std::size_t>(dims / 2));
        for (int i = 0; i < dims / 2; ++i) cached[i] = std::pow(static_cast<double>(base), -2.0 * i / dims);
        cachedBase = base;
        cachedDims = dims;
    }
    return cached;
}

}  // namespace

MLXArray rope(const MLXArray& x, int dims, bool traditional, float base, float scale, int offset) {
    if (x.ndim() < 2) throw MLXError(MLXError::Kind::shapeMismatch, "rope: needs an input of at least [T, D]");
    const std::int64_t features = x.dim(-1);
    const std::int64_t positions = x.dim(-2);
    if (dims <= 0 || dims % 2 != 0 || dims > features) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("rope: dims {} must be even, positive and at most the {} features", dims, features));
    }
    const std::int64_t half = dims / 2;
    const std::vector<double>& frequency = frequencies(base, dims);
    // One table of cos and sin per position and pair, shared by every row.
    std::vector<float> cosines(static_cast<std::size_t>(positions * half));
    std::vector<float> sines(cosines.size());
    for (std::int64_t t = 0; t < positions; ++t) {
        const double position = (static_cast<double>(offset) + static_cast<double>(t)) * scale;
        for (std::int64_t i = 0; i < half; ++i) {
            const float angle = static_cast<float>(position * frequency[i]);
            ::sincosf(angle, &sines[t * half + i], &cosines[t * half + i]);
        }
    }
    const detail::FloatBuffer in(x);
    const std::int64_t rows = x.size() / std::max<std::int64_t>(features, 1);
    return detail::makeFloatArray(x.shape(), detail::floatResultType(x.dtype()), [&](float* out) {
        detail::forRange(rows, features * 4, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t row = begin; row < end; ++row) {
                const float* source = in.data() + row * features;
                float* target = out + row * features;
                const float* c = cosines.data() + (row % positions) * half;
                const float* s = sines.data() + (row % positions) * half;
                for (std::int64_t i = 0; i < half; ++i) {
                    const std::int64_t first = traditional ? 2 * i : i;
                    const std::int64_t second = traditional ? 2 * i + 1 : i + half;
                    target[first] = source[first] * c[i] - source[second] * s[i];
                    target[second] = source[first] * s[i] + source[second] * c[i];
                }
                for (std::int64_t i = dims; i < features; ++i) target[i] = source[i];
            }
        });
    });
}

}  // namespace platform::mlx::fast
