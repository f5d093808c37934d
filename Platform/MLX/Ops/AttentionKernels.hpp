#pragma once

#include <cstdint>

namespace platform::mlx::kernels {

// The inner loops of decoding attention, vectorised with Highway for the
// best instruction set the CPU has (chosen at first call). Rows of keys and
// values are `depth` adjacent elements, `stride` elements apart: float32, or
// float16 (their raw bits) widened to float32 as they are read.

// scores[r · count + j] = Σ_d queries[r · depth + d] · keys[j · stride + d]
// for r < rows, j < count.
void scoreKeys(const float* queries, std::int64_t rows, const float* keys, std::int64_t stride, std::int64_t count,
               std::int64_t depth, float* scores);
void scoreHalfKeys(const float* queries, std::int64_t rows, const std::uint16_t* keys, std::int64_t stride,
                   std::int64_t count, std::int64_t depth, float* scores);

// out[r · depth + d] = Σ_j weights[r · count + j] · values[j · stride + d].
void weighValues(const float* weights, std::int64_t rows, const float* values, std::int64_t stride,
                 std::int64_t count, std::int64_t depth, float* out);
void weighHalfValues(const float* weights, std::int64_t rows, const std::uint16_t* values, std::int64_t stride,
                     std::int64_t count, std::int64_t depth, float* out);

}  // namespace platform::mlx::kernels
