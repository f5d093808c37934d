#pragma once

#include <cstdint>

namespace platform::accelerate {

// The transcendental loops of the model runtimes, vectorised with Highway for
// the best instruction set the CPU has, chosen when first called. Each works
// in place when `in` and `out` are the same array.

// e^x (vvexpf); zero below −88, NaN kept.
void vexp(const float* in, float* out, std::int64_t count);
// x·Φ(x), Φ from erf (error below 2e-7).
void geluExact(const float* in, float* out, std::int64_t count);
// 0.5·x·(1 + tanh(√(2/π)·(x + 0.044715·x³))).
void geluTanh(const float* in, float* out, std::int64_t count);

// row ← softmax(row · scale) over `count` contiguous values.
void softmaxRow(float* row, std::int64_t count, float scale = 1.0f);

// IEEE half-precision bits to floats.
void halfToFloat(const std::uint16_t* in, float* out, std::int64_t count);

// out[i·ldo + r] = Σ x[i·k + j]·w[r·k + j] for the `m` rows of x and the
// `rows` half-precision rows of w.
void dotHalfRows(const float* x, std::int64_t m, const std::uint16_t* w, std::int64_t rows, std::int64_t k, float* out,
                 std::int64_t ldo);

// y = A·x (or Aᵀ·x when `transpose`) for a row-major half-precision A of
// `rows` × `columns` with row stride `lda`, single-threaded: matrixVector
// (Dot.hpp) for a cache kept in half precision, each half widened in registers.
void matrixVectorHalf(bool transpose, std::int64_t rows, std::int64_t columns, const std::uint16_t* a, std::int64_t lda,
                      const float* x, float* y);

}  // namespace platform::accelerate
