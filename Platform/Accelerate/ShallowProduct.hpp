#pragma once

#include <cstdint>

namespace platform::accelerate {

// Products of small depth K, C[M×N] = A[M×K] · B[K×N] (attention scores over
// one head's width), with B packed once and then read by many products:
// OpenBLAS would pack it again on every call and clear C before adding to it.

// Floats a packed B of K × N takes: strips of kShallowStrip columns, the
// last one padded with zeros, each strip K rows of kShallowStrip floats.
constexpr std::int64_t kShallowStrip = 16;
std::int64_t packedColumnsSize(std::int64_t k, std::int64_t n);

// Packs B [K×N], row-major with rows ldb apart, or, when `turned`, B given
// as Bᵀ [N×K] (keys as [S, E]).
void packColumns(std::int64_t k, std::int64_t n, const float* b, std::int64_t ldb, bool turned, float* packed);

// C[M×N] = A[M×K] · B for B packed by packColumns, row-major A and C.
// Single-threaded: callers run one product per thread.
void shallowProduct(std::int64_t m, std::int64_t n, std::int64_t k, const float* a, std::int64_t lda, const float* packed,
                    float* c, std::int64_t ldc);

}  // namespace platform::accelerate
