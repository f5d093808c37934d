#pragma once

#include <cstdint>
#include <functional>

namespace platform::accelerate {

// Work on a finished tile of C, rows [row, rowEnd) and columns [column,
// columnEnd), done by the thread that computed it while the tile is still in
// its cache (a bias, an activation). Tiles never overlap.
using TileFinish = std::function<void(std::int64_t row, std::int64_t rowEnd, std::int64_t column, std::int64_t columnEnd)>;

// C[M×N] = op(A)[M×K] · op(B)[K×N] + beta·C, row-major single precision,
// through OpenBLAS. lda, ldb and ldc are the row lengths of A, B and C as
// stored. Large products are split over the shared thread pool unless
// `parallel` is false (for callers that already run one product per thread).
void gemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta = 0.0f,
          bool parallel = true, const TileFinish& finish = {});

// C[M×N] = A[M×K] · Wᵀ + beta·C with W [N×K] in IEEE half precision (weights
// left as a model file stores them). A few rows of A read W directly; more
// rows convert W to floats once, over the pool, into a buffer the calling
// thread keeps for its next product (the size of its largest W), and
// multiply those: converting per tile would convert each weight once per
// row of tiles.
void gemmHalfWeights(std::int64_t m, std::int64_t n, std::int64_t k, const float* a, const std::uint16_t* w, float* c,
                     float beta = 0.0f, const TileFinish& finish = {});

}  // namespace platform::accelerate
