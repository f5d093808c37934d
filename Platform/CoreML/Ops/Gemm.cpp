#include "Platform/CoreML/Ops/Gemm.hpp"

#include <algorithm>

#include <cblas.h>

namespace platform::coreml {

void gemm(bool transposeA, bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float* c, std::int64_t ldc, float beta) {
    if (m == 0 || n == 0) return;
    if (k == 0) {
        for (std::int64_t i = 0; i < m; ++i) {
            for (std::int64_t j = 0; j < n; ++j) c[i * ldc + j] *= beta;
        }
        return;
    }
    // OpenBLAS checks leading dimensions even when a dimension is degenerate.
    lda = std::max<std::int64_t>(lda, 1);
    ldb = std::max<std::int64_t>(ldb, 1);
    ldc = std::max<std::int64_t>(ldc, 1);
    cblas_sgemm(CblasRowMajor, transposeA ? CblasTrans : CblasNoTrans, transposeB ? CblasTrans : CblasNoTrans,
                static_cast<blasint>(m), static_cast<blasint>(n), static_cast<blasint>(k), 1.0f, a,
                static_cast<blasint>(lda), b, static_cast<blasint>(ldb), beta, c, static_cast<blasint>(ldc));
}

}  // namespace platform::coreml
