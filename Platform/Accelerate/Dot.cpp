#include "Platform/Accelerate/Dot.hpp"

#include <cblas.h>

#include <algorithm>
#include <limits>

namespace platform::accelerate {
namespace {

// cblas counts are int; longer vectors are summed in chunks.
constexpr std::int64_t chunkLength = std::numeric_limits<int>::max();

}  // namespace

float dot(const float* a, const float* b, std::int64_t count) {
    float sum = 0.0f;
    for (std::int64_t at = 0; at < count; at += chunkLength) {
        const auto length = static_cast<int>(std::min(chunkLength, count - at));
        sum += cblas_sdot(length, a + at, 1, b + at, 1);
    }
    return sum;
}

double dot(const double* a, const double* b, std::int64_t count) {
    double sum = 0.0;
    for (std::int64_t at = 0; at < count; at += chunkLength) {
        const auto length = static_cast<int>(std::min(chunkLength, count - at));
        sum += cblas_ddot(length, a + at, 1, b + at, 1);
    }
    return sum;
}

void matrixVector(bool transpose, std::int64_t rows, std::int64_t columns, const float* a, std::int64_t lda,
                  const float* x, float* y) {
    if (rows == 0 || columns == 0) return;
    cblas_sgemv(CblasRowMajor, transpose ? CblasTrans : CblasNoTrans, static_cast<blasint>(rows),
                static_cast<blasint>(columns), 1.0f, a, static_cast<blasint>(std::max<std::int64_t>(lda, 1)), x, 1, 0.0f, y, 1);
}

}  // namespace platform::accelerate
