#include "Platform/Accelerate/ShallowProduct.hpp"

#include <algorithm>
#include <cstddef>

// Highway compiles this file once per instruction set and picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Accelerate/ShallowProduct.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace platform::accelerate::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

constexpr std::size_t kStrip = static_cast<std::size_t>(kShallowStrip);
constexpr std::size_t kVectors = kStrip / hn::MaxLanes(D()) > 0 ? kStrip / hn::MaxLanes(D()) : 1;

// kRows rows of A times one strip, their sums kept in registers over all of
// K: six rows of a 16-float strip make twelve independent chains of
// multiply-adds under AVX2, enough to hide their latency. `out` gets the
// strip's first `width` columns.
template <int kRows>
void Tile(std::size_t k, const float* a, std::size_t lda, const float* strip, float* out, std::size_t ldc, std::size_t width) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    V sums[kRows][kVectors];
    for (int r = 0; r < kRows; ++r) {
        for (std::size_t v = 0; v < kVectors; ++v) sums[r][v] = hn::Zero(d);
    }
    for (std::size_t depth = 0; depth < k; ++depth, strip += kStrip) {
        V columns[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) columns[v] = hn::LoadU(d, strip + v * lanes);
        for (int r = 0; r < kRows; ++r) {
            const V x = hn::Set(d, a[static_cast<std::size_t>(r) * lda + depth]);
            for (std::size_t v = 0; v < kVectors; ++v) sums[r][v] = hn::MulAdd(x, columns[v], sums[r][v]);
        }
    }
    for (int r = 0; r < kRows; ++r) {
        float* row = out + static_cast<std::size_t>(r) * ldc;
        if (width == kStrip) {
            for (std::size_t v = 0; v < kVectors; ++v) hn::StoreU(sums[r][v], d, row + v * lanes);
            continue;
        }
        HWY_ALIGN float whole[kStrip];
        for (std::size_t v = 0; v < kVectors; ++v) hn::Store(sums[r][v], d, whole + v * lanes);
        std::copy(whole, whole + width, row);
    }
}

// Strip by strip, so that a strip (K·16 floats) stays in the first-level
// cache for all of A's rows.
void ShallowProductLoop(std::size_t m, std::size_t n, std::size_t k, const float* a, std::size_t lda, const float* packed,
                        float* c, std::size_t ldc) {
    for (std::size_t column = 0; column < n; column += kStrip, packed += k * kStrip) {
        const std::size_t width = std::min(kStrip, n - column);
        std::size_t row = 0;
        for (; row + 6 <= m; row += 6) Tile<6>(k, a + row * lda, lda, packed, c + row * ldc + column, ldc, width);
        // A single row is one chain of multiply-adds per vector: the last
        // rows go four or two at a time where they can.
        for (; row + 4 <= m; row += 4) Tile<4>(k, a + row * lda, lda, packed, c + row * ldc + column, ldc, width);
        for (; row + 2 <= m; row += 2) Tile<2>(k, a + row * lda, lda, packed, c + row * ldc + column, ldc, width);
        for (; row < m; ++row) Tile<1>(k, a + row * lda, lda, packed, c + row * ldc + column, ldc, width);
    }
}

}  // namespace platform::accelerate::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform::accelerate {

HWY_EXPORT(ShallowProductLoop);

std::int64_t packedColumnsSize(std::int64_t k, std::int64_t n) {
    return (n + kShallowStrip - 1) / kShallowStrip * kShallowStrip * k;
}

void packColumns(std::int64_t k, std::int64_t n, const float* b, std::int64_t ldb, bool turned, float* packed) {
    for (std::int64_t column = 0; column < n; column += kShallowStrip) {
        for (std::int64_t depth = 0; depth < k; ++depth) {
            for (std::int64_t j = 0; j < kShallowStrip; ++j) {
                const std::int64_t at = column + j;
                *packed++ = at >= n ? 0.0f : turned ? b[at * ldb + depth] : b[depth * ldb + at];
            }
        }
    }
}

void shallowProduct(std::int64_t m, std::int64_t n, std::int64_t k, const float* a, std::int64_t lda, const float* packed,
                    float* c, std::int64_t ldc) {
    if (m <= 0 || n <= 0) return;
    const auto size = [](std::int64_t value) { return static_cast<std::size_t>(value); };
    HWY_DYNAMIC_DISPATCH(ShallowProductLoop)(size(m), size(n), size(k), a, size(lda), packed, c, size(ldc));
}

}  // namespace platform::accelerate
#endif
