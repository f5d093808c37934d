#include "Platform/Accelerate/Gemm.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include <cblas.h>

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/Concurrency/ThreadPool.hpp"

namespace platform::accelerate {
namespace {

// Products smaller than this many multiply-adds are not worth splitting.
constexpr std::int64_t kParallelWork = 1 << 18;
constexpr std::int64_t kMinimumSlice = 16;
// Up to this many rows a product with half-precision weights reads them directly.
constexpr std::int64_t kDirectRows = 4;

struct Tiling {
    std::int64_t rows = 1;
    std::int64_t columns = 1;
};

// Splits C into rows × columns = `threads` tiles (fewer when C is too small)
// so that the panels each tile packs, (M/rows + N/columns)·K, are smallest.
Tiling tile(std::int64_t m, std::int64_t n, std::int64_t threads) {
    Tiling best{1, 1};
    double bestCost = -1;
    for (std::int64_t rows = 1; rows <= threads; ++rows) {
        if (threads % rows != 0) continue;
        const std::int64_t columns = threads / rows;
        if (m / rows < std::min<std::int64_t>(m, kMinimumSlice) || n / columns < std::min<std::int64_t>(n, kMinimumSlice)) continue;
        const double cost = static_cast<double>(m) / static_cast<double>(rows) + static_cast<double>(n) / static_cast<double>(columns);
        if (bestCost < 0 || cost < bestCost) {
            best = {rows, columns};
            bestCost = cost;
        }
    }
    if (bestCost < 0) best = m >= n ? Tiling{std::max<std::int64_t>(1, std::min(threads, m / kMinimumSlice)), 1}
                                    : Tiling{1, std::max<std::int64_t>(1, std::min(threads, n / kMinimumSlice))};
    return best;
}

// The thread pool is the one source of parallelism: OpenBLAS threads of their
// own would compete with it for the same cores (and spin between products).
// OpenBLAS allows concurrent calls, so each slice is a single-threaded call.
void useSingleThreadedBlas() {
    static std::once_flag once;
    std::call_once(once, [] { openblas_set_num_threads(1); });
}

void serialGemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
                std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta) {
    cblas_sgemm(CblasRowMajor, transposeA ? CblasTrans : CblasNoTrans, transposeB ? CblasTrans : CblasNoTrans,
                static_cast<blasint>(m), static_cast<blasint>(n), static_cast<blasint>(k), 1.0f, a,
                static_cast<blasint>(lda), b, static_cast<blasint>(ldb), beta, c, static_cast<blasint>(ldc));
}

void scaleByBeta(std::int64_t m, std::int64_t n, float* c, std::int64_t ldc, float beta) {
    for (std::int64_t i = 0; i < m; ++i) {
        for (std::int64_t j = 0; j < n; ++j) c[i * ldc + j] = beta == 0.0f ? 0.0f : c[i * ldc + j] * beta;
    }
}

}  // namespace

void gemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta, bool parallel) {
    if (m == 0 || n == 0) return;
    if (k == 0) return scaleByBeta(m, n, c, ldc, beta);
    useSingleThreadedBlas();
    lda = std::max<std::int64_t>(lda, 1);
    ldb = std::max<std::int64_t>(ldb, 1);
    ldc = std::max<std::int64_t>(ldc, 1);
    auto& pool = concurrency::ThreadPool::shared();
    if (!parallel || pool.workerCount() == 0 || m * n * k < kParallelWork) {
        serialGemm(transposeA, transposeB, m, n, k, a, lda, b, ldb, c, ldc, beta);
        return;
    }
    // One tile per thread: every tile packs its own panels of A and B, so
    // more tiles than threads would only pack the same operands again.
    const Tiling tiling = tile(m, n, static_cast<std::int64_t>(pool.workerCount()) + 1);
    const std::int64_t tiles = tiling.rows * tiling.columns;
    pool.parallelFor(0, static_cast<std::size_t>(tiles), 1, [&](std::size_t first, std::size_t last) {
        for (auto index = static_cast<std::int64_t>(first); index < static_cast<std::int64_t>(last); ++index) {
            const std::int64_t row = index / tiling.columns * m / tiling.rows;
            const std::int64_t rowEnd = (index / tiling.columns + 1) * m / tiling.rows;
            const std::int64_t column = index % tiling.columns * n / tiling.columns;
            const std::int64_t columnEnd = (index % tiling.columns + 1) * n / tiling.columns;
            const float* aTile = transposeA ? a + row : a + row * lda;
            const float* bTile = transposeB ? b + column * ldb : b + column;
            serialGemm(transposeA, transposeB, rowEnd - row, columnEnd - column, k, aTile, lda, bTile, ldb,
                       c + row * ldc + column, ldc, beta);
        }
    });
}

void gemmHalfWeights(std::int64_t m, std::int64_t n, std::int64_t k, const float* a, const std::uint16_t* w, float* c,
                     float beta) {
    if (m == 0 || n == 0) return;
    if (k == 0) return scaleByBeta(m, n, c, n, beta);
    useSingleThreadedBlas();
    auto& pool = concurrency::ThreadPool::shared();
    if (m <= kDirectRows) {
        pool.parallelFor(0, static_cast<std::size_t>(n), 64, [&](std::size_t first, std::size_t last) {
            const auto column = static_cast<std::int64_t>(first);
            const auto columns = static_cast<std::int64_t>(last - first);
            if (beta == 0.0f) {
                dotHalfRows(a, m, w + column * k, columns, k, c + column, n);
                return;
            }
            std::vector<float> products(static_cast<std::size_t>(m * columns));
            dotHalfRows(a, m, w + column * k, columns, k, products.data(), columns);
            for (std::int64_t i = 0; i < m; ++i) {
                for (std::int64_t j = 0; j < columns; ++j) {
                    float& out = c[i * n + column + j];
                    out = out * beta + products[static_cast<std::size_t>(i * columns + j)];
                }
            }
        });
        return;
    }
    const bool parallel = pool.workerCount() > 0 && m * n * k >= kParallelWork;
    const Tiling tiling = parallel ? tile(m, n, static_cast<std::int64_t>(pool.workerCount()) + 1) : Tiling{1, 1};
    pool.parallelFor(0, static_cast<std::size_t>(tiling.rows * tiling.columns), 1, [&](std::size_t first, std::size_t last) {
        std::vector<float> weights;
        for (auto index = static_cast<std::int64_t>(first); index < static_cast<std::int64_t>(last); ++index) {
            const std::int64_t row = index / tiling.columns * m / tiling.rows;
            const std::int64_t rowEnd = (index / tiling.columns + 1) * m / tiling.rows;
            const std::int64_t column = index % tiling.columns * n / tiling.columns;
            const std::int64_t columnEnd = (index % tiling.columns + 1) * n / tiling.columns;
            weights.resize(static_cast<std::size_t>((columnEnd - column) * k));
            halfToFloat(w + column * k, weights.data(), (columnEnd - column) * k);
            serialGemm(false, true, rowEnd - row, columnEnd - column, k, a + row * k, k, weights.data(), k,
                       c + row * n + column, n, beta);
        }
    });
}

}  // namespace platform::accelerate
