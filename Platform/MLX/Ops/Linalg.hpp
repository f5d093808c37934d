#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace platform::mlx {

// numpy's matmul on float arrays: the last two axes multiply, the others
// broadcast as batches; a 1-D operand is a row (left) or column (right)
// vector. Products run through OpenBLAS in float32; transposed views of
// float32 matrices are used in place, without a copy.
MLXArray matmul(const MLXArray& a, const MLXArray& b);
// alpha · (a @ b) + beta · c.
MLXArray addmm(const MLXArray& c, const MLXArray& a, const MLXArray& b, float alpha = 1.0f, float beta = 1.0f);

namespace detail {
// Row-major C[m×n] (leading dimension ldc) = A[m×k] · B[k×n], with A and B given
// transposed when the flags say so (leading dimensions as stored).
void gemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta = 0.0f);
}  // namespace detail

}  // namespace platform::mlx
