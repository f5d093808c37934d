#include "Platform/Accelerate/Gemm.hpp"

#include <algorithm>
#include <mutex>

#include <cblas.h>

#include "Platform/Concurrency/ThreadPool.hpp"

namespace platform::accelerate {
namespace {

// Products smaller than this many multiply-adds are not worth splitting.
constexpr std::int64_t kParallelWork = 1 << 18;
constexpr std::int64_t kMinimumSlice = 16;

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
    if (m >= n) {
        // Slices of C's rows: rows of A (columns when A is transposed).
        pool.parallelFor(0, static_cast<std::size_t>(m), kMinimumSlice, [&](std::size_t first, std::size_t last) {
            const auto row = static_cast<std::int64_t>(first);
            const float* aSlice = transposeA ? a + row : a + row * lda;
            serialGemm(transposeA, transposeB, static_cast<std::int64_t>(last - first), n, k, aSlice, lda, b, ldb,
                       c + row * ldc, ldc, beta);
        });
        return;
    }
    // Slices of C's columns: columns of B (rows when B is transposed).
    pool.parallelFor(0, static_cast<std::size_t>(n), kMinimumSlice, [&](std::size_t first, std::size_t last) {
        const auto column = static_cast<std::int64_t>(first);
        const float* bSlice = transposeB ? b + column * ldb : b + column;
        serialGemm(transposeA, transposeB, m, static_cast<std::int64_t>(last - first), k, a, lda, bSlice, ldb,
                   c + column, ldc, beta);
    });
}

}  // namespace platform::accelerate
