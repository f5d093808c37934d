#include "Platform/MLX/Ops/AttentionKernels.hpp"
#include "Platform/MLX/HalfFloat.hpp"
#include "Platform/MLX/Ops/Prefetch.hpp"

// Highway compiles this file once per instruction set and picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/MLX/Ops/AttentionKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace platform::mlx::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Keys and values are float32 or float16; half rows are widened in
// registers, so the loops below read them at half the bytes.
template <class DF>
hn::Vec<DF> loadFloats(DF df, const float* at) {
    return hn::LoadU(df, at);
}

template <class DF>
hn::Vec<DF> loadFloats(DF df, const hwy::float16_t* at) {
    return hn::PromoteTo(df, hn::LoadU(hn::Rebind<hwy::float16_t, DF>(), at));
}

float toFloat(float value) { return value; }

float toFloat(hwy::float16_t value) {
    std::uint16_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return halfToFloat(bits);
}

#if HWY_TARGET != HWY_SCALAR
// The halves of v added until four lanes are left.
template <class D>
auto foldToFour(D d, hn::Vec<D> v) {
    if constexpr (hn::MaxLanes(D()) > 4) {
        const hn::Half<D> dh;
        return foldToFour(dh, hn::Add(hn::LowerHalf(dh, v), hn::UpperHalf(dh, v)));
    } else {
        (void)d;
        return v;
    }
}
#endif

// The lane sums of s0 … s3 into out[0 … 3].
template <class DF>
void storeFourSums(DF df, hn::Vec<DF> s0, hn::Vec<DF> s1, hn::Vec<DF> s2, hn::Vec<DF> s3, float* out) {
#if HWY_TARGET == HWY_SCALAR  // one lane is its own sum
    out[0] = hn::GetLane(s0);
    out[1] = hn::GetLane(s1);
    out[2] = hn::GetLane(s2);
    out[3] = hn::GetLane(s3);
    (void)df;
#else
    // Interleaved first and then folded together, the four take far fewer
    // shuffles than four reductions. In each block of four lanes: s0 and s1
    // (and s2 and s3) side by side, then those pairs as 64-bit lanes put in
    // the order of out.
    const auto t0 = hn::Add(hn::InterleaveLower(df, s0, s1), hn::InterleaveUpper(df, s0, s1));
    const auto t1 = hn::Add(hn::InterleaveLower(df, s2, s3), hn::InterleaveUpper(df, s2, s3));
    const hn::RepartitionToWide<DF> dd;
    const auto low = hn::InterleaveLower(dd, hn::BitCast(dd, t0), hn::BitCast(dd, t1));
    const auto high = hn::InterleaveUpper(dd, hn::BitCast(dd, t0), hn::BitCast(dd, t1));
    hn::StoreU(foldToFour(df, hn::Add(hn::BitCast(df, low), hn::BitCast(df, high))), hn::CappedTag<float, 4>(), out);
#endif
}

// Σ_d a[d] · b[d] over the whole vectors of `whole` floats, in the four
// sums of `keys` rows at once, so that no multiply-add waits on the last.
template <class DF, class T>
void fourDots(DF df, const float* query, const T* keys, std::int64_t stride, std::int64_t whole, float* out) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    auto s0 = hn::Zero(df), s1 = hn::Zero(df), s2 = hn::Zero(df), s3 = hn::Zero(df);
    for (std::int64_t d = 0; d < whole; d += lanes) {
        const auto q = hn::LoadU(df, query + d);
        s0 = hn::MulAdd(q, loadFloats(df, keys + d), s0);
        s1 = hn::MulAdd(q, loadFloats(df, keys + stride + d), s1);
        s2 = hn::MulAdd(q, loadFloats(df, keys + 2 * stride + d), s2);
        s3 = hn::MulAdd(q, loadFloats(df, keys + 3 * stride + d), s3);
    }
    storeFourSums(df, s0, s1, s2, s3, out);
}

// Keys are taken kKeyBlock at a time for every query row, so that each
// block is read from memory once and then from the nearest cache.
constexpr std::int64_t kKeyBlock = 16;

// While one block is worked on, the next is asked for: the hardware
// prefetcher alone leaves a decoding step's cache reads at about half the
// pace a core can read.
template <class T>
void prefetchBlock(const T* rows, std::int64_t stride, std::int64_t first, std::int64_t end, std::int64_t depth) {
    for (std::int64_t j = first; j < end; ++j) {
        prefetchIntoLevel2(rows + j * stride, depth * static_cast<std::int64_t>(sizeof(T)));
    }
}

// fourDots for two query rows at once: each key vector is read (and
// widened) once for both, which halves the loads the products wait on.
template <class DF, class T>
void fourDotsForTwo(DF df, const float* query0, const float* query1, const T* keys, std::int64_t stride,
                    std::int64_t whole, float* out0, float* out1) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    auto s0 = hn::Zero(df), s1 = hn::Zero(df), s2 = hn::Zero(df), s3 = hn::Zero(df);
    auto t0 = hn::Zero(df), t1 = hn::Zero(df), t2 = hn::Zero(df), t3 = hn::Zero(df);
    for (std::int64_t d = 0; d < whole; d += lanes) {
        const auto q0 = hn::LoadU(df, query0 + d);
        const auto q1 = hn::LoadU(df, query1 + d);
        const auto k0 = loadFloats(df, keys + d);
        s0 = hn::MulAdd(q0, k0, s0);
        t0 = hn::MulAdd(q1, k0, t0);
        const auto k1 = loadFloats(df, keys + stride + d);
        s1 = hn::MulAdd(q0, k1, s1);
        t1 = hn::MulAdd(q1, k1, t1);
        const auto k2 = loadFloats(df, keys + 2 * stride + d);
        s2 = hn::MulAdd(q0, k2, s2);
        t2 = hn::MulAdd(q1, k2, t2);
        const auto k3 = loadFloats(df, keys + 3 * stride + d);
        s3 = hn::MulAdd(q0, k3, s3);
        t3 = hn::MulAdd(q1, k3, t3);
    }
    storeFourSums(df, s0, s1, s2, s3, out0);
    storeFourSums(df, t0, t1, t2, t3, out1);
}

// One row's scores of keys [from, end) left over by the groups of four, and
// the last depth % lanes products of keys [block, end).
template <class DF, class T>
void finishScores(DF df, const float* query, const T* keys, std::int64_t stride, std::int64_t block,
                  std::int64_t from, std::int64_t end, std::int64_t whole, std::int64_t depth, float* line) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    for (std::int64_t j = from; j < end; ++j) {
        auto sum = hn::Zero(df);
        for (std::int64_t d = 0; d < whole; d += lanes) {
            sum = hn::MulAdd(hn::LoadU(df, query + d), loadFloats(df, keys + j * stride + d), sum);
        }
        line[j] = hn::GetLane(hn::SumOfLanes(df, sum));
    }
    for (std::int64_t j = block; j < end; ++j) {
        const T* key = keys + j * stride;
        for (std::int64_t d = whole; d < depth; ++d) line[j] += query[d] * toFloat(key[d]);
    }
}

template <class T>
void scoreKeysOf(const float* queries, std::int64_t rows, const T* keys, std::int64_t stride, std::int64_t count,
                 std::int64_t depth, float* scores) {
    const hn::ScalableTag<float> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t whole = depth / lanes * lanes;
    for (std::int64_t block = 0; block < count; block += kKeyBlock) {
        const std::int64_t end = std::min(count, block + kKeyBlock);
        prefetchBlock(keys, stride, end, std::min(count, end + kKeyBlock), depth);
        // Query rows two at a time; an odd last row alone.
        for (std::int64_t r = 0; r < rows; r += 2) {
            const bool pair = r + 1 < rows;
            const float* query = queries + r * depth;
            float* line = scores + r * count;
            std::int64_t j = block;
            for (; j + 4 <= end; j += 4) {
                if (pair) {
                    fourDotsForTwo(df, query, query + depth, keys + j * stride, stride, whole, line + j,
                                   line + count + j);
                } else {
                    fourDots(df, query, keys + j * stride, stride, whole, line + j);
                }
            }
            finishScores(df, query, keys, stride, block, j, end, whole, depth, line);
            if (pair) finishScores(df, query + depth, keys, stride, block, j, end, whole, depth, line + count);
        }
    }
}

// Σ over keys [first, end) of weight · value into four vectors of a row's
// output, held in registers.
template <class DF, class T>
void weighFour(DF df, const float* weight, const T* values, std::int64_t stride, std::int64_t first,
               std::int64_t end, float* line) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    auto a0 = hn::LoadU(df, line), a1 = hn::LoadU(df, line + lanes), a2 = hn::LoadU(df, line + 2 * lanes),
         a3 = hn::LoadU(df, line + 3 * lanes);
    for (std::int64_t j = first; j < end; ++j) {
        const auto w = hn::Set(df, weight[j]);
        const T* value = values + j * stride;
        a0 = hn::MulAdd(w, loadFloats(df, value), a0);
        a1 = hn::MulAdd(w, loadFloats(df, value + lanes), a1);
        a2 = hn::MulAdd(w, loadFloats(df, value + 2 * lanes), a2);
        a3 = hn::MulAdd(w, loadFloats(df, value + 3 * lanes), a3);
    }
    hn::StoreU(a0, df, line);
    hn::StoreU(a1, df, line + lanes);
    hn::StoreU(a2, df, line + 2 * lanes);
    hn::StoreU(a3, df, line + 3 * lanes);
}

// weighFour for two rows of weights at once: each value vector is read (and
// widened) once for both.
template <class DF, class T>
void weighFourForTwo(DF df, const float* weight0, const float* weight1, const T* values, std::int64_t stride,
                     std::int64_t first, std::int64_t end, float* line0, float* line1) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    auto a0 = hn::LoadU(df, line0), a1 = hn::LoadU(df, line0 + lanes), a2 = hn::LoadU(df, line0 + 2 * lanes),
         a3 = hn::LoadU(df, line0 + 3 * lanes);
    auto b0 = hn::LoadU(df, line1), b1 = hn::LoadU(df, line1 + lanes), b2 = hn::LoadU(df, line1 + 2 * lanes),
         b3 = hn::LoadU(df, line1 + 3 * lanes);
    for (std::int64_t j = first; j < end; ++j) {
        const auto w0 = hn::Set(df, weight0[j]);
        const auto w1 = hn::Set(df, weight1[j]);
        const T* value = values + j * stride;
        const auto v0 = loadFloats(df, value);
        a0 = hn::MulAdd(w0, v0, a0);
        b0 = hn::MulAdd(w1, v0, b0);
        const auto v1 = loadFloats(df, value + lanes);
        a1 = hn::MulAdd(w0, v1, a1);
        b1 = hn::MulAdd(w1, v1, b1);
        const auto v2 = loadFloats(df, value + 2 * lanes);
        a2 = hn::MulAdd(w0, v2, a2);
        b2 = hn::MulAdd(w1, v2, b2);
        const auto v3 = loadFloats(df, value + 3 * lanes);
        a3 = hn::MulAdd(w0, v3, a3);
        b3 = hn::MulAdd(w1, v3, b3);
    }
    hn::StoreU(a0, df, line0);
    hn::StoreU(a1, df, line0 + lanes);
    hn::StoreU(a2, df, line0 + 2 * lanes);
    hn::StoreU(a3, df, line0 + 3 * lanes);
    hn::StoreU(b0, df, line1);
    hn::StoreU(b1, df, line1 + lanes);
    hn::StoreU(b2, df, line1 + 2 * lanes);
    hn::StoreU(b3, df, line1 + 3 * lanes);
}

// One row's weighed values [from, depth) of keys [block, end), left over by
// the groups of four vectors.
template <class DF, class T>
void finishWeighing(DF df, const float* weight, const T* values, std::int64_t stride, std::int64_t block,
                    std::int64_t end, std::int64_t from, std::int64_t whole, std::int64_t depth, float* line) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    std::int64_t d = from;
    for (; d < whole; d += lanes) {
        auto a = hn::LoadU(df, line + d);
        for (std::int64_t j = block; j < end; ++j) {
            a = hn::MulAdd(hn::Set(df, weight[j]), loadFloats(df, values + j * stride + d), a);
        }
        hn::StoreU(a, df, line + d);
    }
    for (; d < depth; ++d) {
        for (std::int64_t j = block; j < end; ++j) line[d] += weight[j] * toFloat(values[j * stride + d]);
    }
}

// Values are taken kKeyBlock at a time for every query row, as in scoreKeysOf.
template <class T>
void weighValuesOf(const float* weights, std::int64_t rows, const T* values, std::int64_t stride,
                   std::int64_t count, std::int64_t depth, float* out) {
    const hn::ScalableTag<float> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t whole = depth / lanes * lanes;
    std::fill(out, out + rows * depth, 0.0f);
    for (std::int64_t block = 0; block < count; block += kKeyBlock) {
        const std::int64_t end = std::min(count, block + kKeyBlock);
        prefetchBlock(values, stride, end, std::min(count, end + kKeyBlock), depth);
        // Rows two at a time, as in scoreKeysOf.
        for (std::int64_t r = 0; r < rows; r += 2) {
            const bool pair = r + 1 < rows;
            const float* weight = weights + r * count;
            float* line = out + r * depth;
            std::int64_t d = 0;
            for (; d + 4 * lanes <= whole; d += 4 * lanes) {
                if (pair) {
                    weighFourForTwo(df, weight, weight + count, values + d, stride, block, end, line + d,
                                    line + depth + d);
                } else {
                    weighFour(df, weight, values + d, stride, block, end, line + d);
                }
            }
            finishWeighing(df, weight, values, stride, block, end, d, whole, depth, line);
            if (pair) finishWeighing(df, weight + count, values, stride, block, end, d, whole, depth, line + depth);
        }
    }
}

void ScoreKeys(const float* queries, std::int64_t rows, const float* keys, std::int64_t stride, std::int64_t count,
               std::int64_t depth, float* scores) {
    scoreKeysOf(queries, rows, keys, stride, count, depth, scores);
}

void ScoreHalfKeys(const float* queries, std::int64_t rows, const std::uint16_t* keys, std::int64_t stride,
                   std::int64_t count, std::int64_t depth, float* scores) {
    scoreKeysOf(queries, rows, reinterpret_cast<const hwy::float16_t*>(keys), stride, count, depth, scores);
}

void WeighValues(const float* weights, std::int64_t rows, const float* values, std::int64_t stride,
                 std::int64_t count, std::int64_t depth, float* out) {
    weighValuesOf(weights, rows, values, stride, count, depth, out);
}

void WeighHalfValues(const float* weights, std::int64_t rows, const std::uint16_t* values, std::int64_t stride,
                     std::int64_t count, std::int64_t depth, float* out) {
    weighValuesOf(weights, rows, reinterpret_cast<const hwy::float16_t*>(values), stride, count, depth, out);
}

}  // namespace platform::mlx::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform::mlx::kernels {

HWY_EXPORT(ScoreKeys);
HWY_EXPORT(ScoreHalfKeys);
HWY_EXPORT(WeighValues);
HWY_EXPORT(WeighHalfValues);

void scoreKeys(const float* queries, std::int64_t rows, const float* keys, std::int64_t stride, std::int64_t count,
               std::int64_t depth, float* scores) {
    HWY_DYNAMIC_DISPATCH(ScoreKeys)(queries, rows, keys, stride, count, depth, scores);
}

void scoreHalfKeys(const float* queries, std::int64_t rows, const std::uint16_t* keys, std::int64_t stride,
                   std::int64_t count, std::int64_t depth, float* scores) {
    HWY_DYNAMIC_DISPATCH(ScoreHalfKeys)(queries, rows, keys, stride, count, depth, scores);
}

void weighValues(const float* weights, std::int64_t rows, const float* values, std::int64_t stride,
                 std::int64_t count, std::int64_t depth, float* out) {
    HWY_DYNAMIC_DISPATCH(WeighValues)(weights, rows, values, stride, count, depth, out);
}

void weighHalfValues(const float* weights, std::int64_t rows, const std::uint16_t* values, std::int64_t stride,
                     std::int64_t count, std::int64_t depth, float* out) {
    HWY_DYNAMIC_DISPATCH(WeighHalfValues)(weights, rows, values, stride, count, depth, out);
}

}  // namespace platform::mlx::kernels
#endif
