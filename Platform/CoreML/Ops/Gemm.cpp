#include "Platform/CoreML/Ops/Gemm.hpp"

#include <algorithm>
#include <mutex>

#include <cblas.h>

#include "Platform/Concurrency/ThreadPool.hpp"

namespace platform::coreml {

namespace {

void serialGemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
                std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta) {
    cblas_sgemm(CblasRowMajor, transposeA ? CblasTrans : CblasNoTrans, transposeB ? CblasTrans : CblasNoTrans,
                static_cast<blasint>(m), static_cast<blasint>(n), static_cast<blasint>(k), 1.0f, a,
                static_cast<blasint>(lda), b, static_cast<blasint>(ldb), beta, c, static_cast<blasint>(ldc));
}

// Products this small are not worth handing to other threads.
constexpr std::int64_t parallelWork = 1 << 18;
constexpr std::int64_t minimumSlice = 16;

}  // namespace

void gemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta, bool parallel) {
    if (m == 0 || n == 0) return;
    if (k == 0) {
        for (std::int64_t i = 0; i < m; ++i) {
            for (std::int64_t j = 0; j < n; ++j) c[i * ldc + j] *= beta;
        }
        return;
    }
    // The thread pool is the one source of parallelism; OpenBLAS threads of
    // their own would compete with it for the same cores.
    static std::once_flag singleThreaded;
    std::call_once(singleThreaded, [] { openblas_set_num_threads(1); });
    lda = std::max<std::int64_t>(lda, 1);
    ldb = std::max<std::int64_t>(ldb, 1);
    ldc = std::max<std::int64_t>(ldc, 1);
    if (!parallel || m * n * k < parallelWork) {
        serialGemm(transposeA, transposeB, m, n, k, a, lda, b, ldb, c, ldc, beta);
        return;
    }
    auto& pool = concurrency::ThreadPool::shared();
    if (m >= n) {
        // Slices of C's rows: rows of A (columns when A is transposed).
        pool.parallelFor(0, static_cast<std::size_t>(m), minimumSlice, [&](std::size_t first, std::size_t last) {
            const std::int64_t row = static_cast<std::int64_t>(first);
            const float* aSlice = transposeA ? a + row : a + row * lda;
            serialGemm(transposeA, transposeB, static_cast<std::int64_t>(last - first), n, k, aSlice, lda, b, ldb,
                       c + row * ldc, ldc, beta);
        });
    } else {
        // Slices of C's columns: columns of B (rows when B is transposed).
        pool.parallelFor(0, static_cast<std::size_t>(n), minimumSlice, [&](std::size_t first, std::size_t last) {
            const std::int64_t column = static_cast<std::int64_t>(first);
            const float* bSlice = transposeB ? b + column * ldb : b + column;
            serialGemm(transposeA, transposeB, m, static_cast<std::int64_t>(last - first), k, a, lda, bSlice, ldb,
                       c + column, ldc, beta);
        });
    }
}

}  // namespace platform::coreml
