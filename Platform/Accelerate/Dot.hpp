#pragma once

#include <cstdint>

namespace platform::accelerate {

// Σ a[i]·b[i] over `count` contiguous values, through OpenBLAS (vDSP_dotpr).
float dot(const float* a, const float* b, std::int64_t count);
double dot(const double* a, const double* b, std::int64_t count);

// y = A·x (or Aᵀ·x when `transpose`) for a row-major A of `rows` × `columns`
// with row stride `lda`, single-threaded: one query row against a cache,
// read once with no packed copy as a matrix product would make.
void matrixVector(bool transpose, std::int64_t rows, std::int64_t columns, const float* a, std::int64_t lda,
                  const float* x, float* y);

}  // namespace platform::accelerate
