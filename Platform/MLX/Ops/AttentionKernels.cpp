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

template <class T>
void scoreKeysOf(const float* queries, std::int64_t rows, const T* keys, std::int64_t stride, std::int64_t count,
                 std::int64_t depth, float* scores) {
    const hn::ScalableTag<float> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t whole = depth / lanes * lanes;
    for (std::int64_t block = 0; block < count; block += kKeyBlock) {
        const std::int64_t end = std::min(count, block + kKeyBlock);
        prefetchBlock(keys, stride, end, std::min(count, end + kKeyBlock), depth);
        for (std::int64_t r = 0; r < rows; ++r) {
            const float* query = queries + r * depth;
            float* line = scores + r * count;
            std::int64_t j = block;
            for (; j + 4 <= end; j += 4) fourDots(df, query, keys + j * stride, stride, whole, line + j);
            for (; j < end; ++j) {
                auto sum = hn::Zero(df);
                for (std::int64_t d = 0; d < whole; d += lanes) {
                    sum = hn::MulAdd(hn::LoadU(df, query + d), loadFloats(df, keys + j * stride + d), sum);
                }
                line[j] = hn::GetLane(hn::SumOfLanes(df, sum));
            }
            for (j = block; j < end; ++j) {
                const T* key = keys + j * stride;
                for (std::int64_t d = whole; d < depth; ++d) line[j] += query[d] * toFloat(key[d]);
            }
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
        for (std::int64_t r = 0; r < rows; ++r) {
            const float* weight = weights + r * count;
            float* line = out + r * depth;
            std::int64_t d = 0;
            for (; d + 4 * lanes <= whole; d += 4 * lanes) weighFour(df, weight, values + d, stride, block, end, line + d);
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
