#pragma once

#include <cstdint>

namespace platform::accelerate {

// C[M×N] = op(A)[M×K] · op(B)[K×N] + beta·C, row-major single precision,
// through OpenBLAS. lda, ldb and ldc are the row lengths of A, B and C as
// stored. Large products are split over the shared thread pool unless
// `parallel` is false (for callers that already run one product per thread).
void gemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta = 0.0f,
          bool parallel = true);

}  // namespace platform::accelerate
