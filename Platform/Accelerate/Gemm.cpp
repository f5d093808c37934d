#include "Platform/Accelerate/Gemm.hpp"

#include <algorithm>
#include <memory>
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
// Large products are cut into up to this many tiles per thread, taken one at
// a time by whichever thread is free: one tile per thread would leave every
// other thread waiting whenever one of them runs late (a busy machine, a core
// shared with another process). A tile keeps at least kTileWork
// multiply-adds, so that its packing stays small next to its arithmetic.
constexpr std::int64_t kTilesPerThread = 4;
constexpr std::int64_t kTileWork = std::int64_t{1} << 25;
// Up to this many rows a product with half-precision weights reads them directly.
constexpr std::int64_t kDirectRows = 4;

struct Tiling {
    std::int64_t rows = 1;
    std::int64_t columns = 1;
};

// Splits C into rows × columns = `tiles` tiles (fewer when C is too small)
// so that the panels each tile packs, (M/rows + N/columns)·K, are smallest.
Tiling tile(std::int64_t m, std::int64_t n, std::int64_t tiles) {
    Tiling best{1, 1};
    double bestCost = -1;
    for (std::int64_t rows = 1; rows <= tiles; ++rows) {
        if (tiles % rows != 0) continue;
        const std::int64_t columns = tiles / rows;
        if (m / rows < std::min<std::int64_t>(m, kMinimumSlice) || n / columns < std::min<std::int64_t>(n, kMinimumSlice)) continue;
        const double cost = static_cast<double>(m) / static_cast<double>(rows) + static_cast<double>(n) / static_cast<double>(columns);
        if (bestCost < 0 || cost < bestCost) {
            best = {rows, columns};
            bestCost = cost;
        }
    }
    if (bestCost < 0) best = m >= n ? Tiling{std::max<std::int64_t>(1, std::min(tiles, m / kMinimumSlice)), 1}
                                    : Tiling{1, std::max<std::int64_t>(1, std::min(tiles, n / kMinimumSlice))};
    return best;
}

// The tiling of an M×N×K product over the shared pool's threads.
Tiling parallelTiling(std::int64_t m, std::int64_t n, std::int64_t k, std::int64_t threads) {
    const std::int64_t byWork = m * n * k / kTileWork;
    return tile(m, n, std::clamp<std::int64_t>(byWork / threads * threads, threads, threads * kTilesPerThread));
}

// Tile `index` of a tiling: rows [row, rowEnd) and columns [column, columnEnd) of C.
struct TileRange {
    std::int64_t row, rowEnd, column, columnEnd;
};

TileRange tileAt(const Tiling& tiling, std::int64_t index, std::int64_t m, std::int64_t n) {
    const std::int64_t r = index / tiling.columns;
    const std::int64_t c = index % tiling.columns;
    return {r * m / tiling.rows, (r + 1) * m / tiling.rows, c * n / tiling.columns, (c + 1) * n / tiling.columns};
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

// This thread's buffer of at least `count` floats, kept for its next product:
// a fresh one each time would be allocated and zero-filled again.
float* scratch(std::int64_t count) {
    thread_local std::unique_ptr<float[]> buffer;
    thread_local std::int64_t capacity = 0;
    if (count > capacity) {
        buffer = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(count));
        capacity = count;
    }
    return buffer.get();
}

}  // namespace

void gemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta, bool parallel,
          const TileFinish& finish) {
    if (m == 0 || n == 0) return;
    if (k == 0) {
        scaleByBeta(m, n, c, ldc, beta);
        if (finish) finish(0, m, 0, n);
        return;
    }
    useSingleThreadedBlas();
    lda = std::max<std::int64_t>(lda, 1);
    ldb = std::max<std::int64_t>(ldb, 1);
    ldc = std::max<std::int64_t>(ldc, 1);
    auto& pool = concurrency::ThreadPool::shared();
    if (!parallel || pool.workerCount() == 0 || m * n * k < kParallelWork) {
        serialGemm(transposeA, transposeB, m, n, k, a, lda, b, ldb, c, ldc, beta);
        if (finish) finish(0, m, 0, n);
        return;
    }
    const Tiling tiling = parallelTiling(m, n, k, static_cast<std::int64_t>(pool.workerCount()) + 1);
    pool.parallelFor(0, static_cast<std::size_t>(tiling.rows * tiling.columns), 1, [&](std::size_t first, std::size_t last) {
        for (auto index = static_cast<std::int64_t>(first); index < static_cast<std::int64_t>(last); ++index) {
            const TileRange t = tileAt(tiling, index, m, n);
            const float* aTile = transposeA ? a + t.row : a + t.row * lda;
            const float* bTile = transposeB ? b + t.column * ldb : b + t.column;
            serialGemm(transposeA, transposeB, t.rowEnd - t.row, t.columnEnd - t.column, k, aTile, lda, bTile, ldb,
                       c + t.row * ldc + t.column, ldc, beta);
            if (finish) finish(t.row, t.rowEnd, t.column, t.columnEnd);
        }
    });
}

void gemmHalfWeights(std::int64_t m, std::int64_t n, std::int64_t k, const float* a, const std::uint16_t* w, float* c,
                     float beta, const TileFinish& finish) {
    if (m == 0 || n == 0) return;
    if (k == 0) {
        scaleByBeta(m, n, c, n, beta);
        if (finish) finish(0, m, 0, n);
        return;
    }
    useSingleThreadedBlas();
    auto& pool = concurrency::ThreadPool::shared();
    if (m <= kDirectRows) {
        pool.parallelFor(0, static_cast<std::size_t>(n), 64, [&](std::size_t first, std::size_t last) {
            const auto column = static_cast<std::int64_t>(first);
            const auto columns = static_cast<std::int64_t>(last - first);
            if (beta == 0.0f) {
                dotHalfRows(a, m, w + column * k, columns, k, c + column, n);
            } else {
                std::vector<float> products(static_cast<std::size_t>(m * columns));
                dotHalfRows(a, m, w + column * k, columns, k, products.data(), columns);
                for (std::int64_t i = 0; i < m; ++i) {
                    for (std::int64_t j = 0; j < columns; ++j) {
                        float& out = c[i * n + column + j];
                        out = out * beta + products[static_cast<std::size_t>(i * columns + j)];
                    }
                }
            }
            if (finish) finish(0, m, column, column + columns);
        });
        return;
    }
    float* weights = scratch(n * k);
    pool.parallelFor(0, static_cast<std::size_t>(n), 16, [&](std::size_t first, std::size_t last) {
        halfToFloat(w + static_cast<std::int64_t>(first) * k, weights + static_cast<std::int64_t>(first) * k,
                    static_cast<std::int64_t>(last - first) * k);
    });
    gemm(false, true, m, n, k, a, k, weights, k, c, n, beta, true, finish);
}

}  // namespace platform::accelerate
