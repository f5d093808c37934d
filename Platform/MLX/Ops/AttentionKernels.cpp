#include "Platform/MLX/Ops/AttentionKernels.hpp"

// Highway compiles this file once per instruction set and picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/MLX/Ops/AttentionKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace platform::mlx::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Σ_d a[d] · b[d] over the whole vectors of `whole` floats, in the four
// sums of `keys` rows at once, so that no multiply-add waits on the last.
template <class DF>
void fourDots(DF df, const float* query, const float* keys, std::int64_t stride, std::int64_t whole, float* out) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    auto s0 = hn::Zero(df), s1 = hn::Zero(df), s2 = hn::Zero(df), s3 = hn::Zero(df);
    for (std::int64_t d = 0; d < whole; d += lanes) {
        const auto q = hn::LoadU(df, query + d);
        s0 = hn::MulAdd(q, hn::LoadU(df, keys + d), s0);
        s1 = hn::MulAdd(q, hn::LoadU(df, keys + stride + d), s1);
        s2 = hn::MulAdd(q, hn::LoadU(df, keys + 2 * stride + d), s2);
        s3 = hn::MulAdd(q, hn::LoadU(df, keys + 3 * stride + d), s3);
    }
    out[0] = hn::GetLane(hn::SumOfLanes(df, s0));
    out[1] = hn::GetLane(hn::SumOfLanes(df, s1));
    out[2] = hn::GetLane(hn::SumOfLanes(df, s2));
    out[3] = hn::GetLane(hn::SumOfLanes(df, s3));
}

void ScoreKeys(const float* queries, std::int64_t rows, const float* keys, std::int64_t stride, std::int64_t count,
               std::int64_t depth, float* scores) {
    const hn::ScalableTag<float> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t whole = depth / lanes * lanes;
    for (std::int64_t r = 0; r < rows; ++r) {
        const float* query = queries + r * depth;
        float* line = scores + r * count;
        std::int64_t j = 0;
        for (; j + 4 <= count; j += 4) fourDots(df, query, keys + j * stride, stride, whole, line + j);
        for (; j < count; ++j) {
            auto sum = hn::Zero(df);
            for (std::int64_t d = 0; d < whole; d += lanes) {
                sum = hn::MulAdd(hn::LoadU(df, query + d), hn::LoadU(df, keys + j * stride + d), sum);
            }
            line[j] = hn::GetLane(hn::SumOfLanes(df, sum));
        }
        for (j = 0; j < count; ++j) {
            const float* key = keys + j * stride;
            for (std::int64_t d = whole; d < depth; ++d) line[j] += query[d] * key[d];
        }
    }
}

// Four vectors of a row's output at a time are summed in registers over
// all the values.
void WeighValues(const float* weights, std::int64_t rows, const float* values, std::int64_t stride,
                 std::int64_t count, std::int64_t depth, float* out) {
    const hn::ScalableTag<float> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t whole = depth / lanes * lanes;
    for (std::int64_t r = 0; r < rows; ++r) {
        const float* weight = weights + r * count;
        float* line = out + r * depth;
        std::int64_t d = 0;
        for (; d + 4 * lanes <= whole; d += 4 * lanes) {
            auto a0 = hn::Zero(df), a1 = hn::Zero(df), a2 = hn::Zero(df), a3 = hn::Zero(df);
            for (std::int64_t j = 0; j < count; ++j) {
                const auto w = hn::Set(df, weight[j]);
                const float* value = values + j * stride + d;
                a0 = hn::MulAdd(w, hn::LoadU(df, value), a0);
                a1 = hn::MulAdd(w, hn::LoadU(df, value + lanes), a1);
                a2 = hn::MulAdd(w, hn::LoadU(df, value + 2 * lanes), a2);
                a3 = hn::MulAdd(w, hn::LoadU(df, value + 3 * lanes), a3);
            }
            hn::StoreU(a0, df, line + d);
            hn::StoreU(a1, df, line + d + lanes);
            hn::StoreU(a2, df, line + d + 2 * lanes);
            hn::StoreU(a3, df, line + d + 3 * lanes);
        }
        for (; d < whole; d += lanes) {
            auto a = hn::Zero(df);
            for (std::int64_t j = 0; j < count; ++j) a = hn::MulAdd(hn::Set(df, weight[j]), hn::LoadU(df, values + j * stride + d), a);
            hn::StoreU(a, df, line + d);
        }
        for (; d < depth; ++d) {
            float total = 0;
            for (std::int64_t j = 0; j < count; ++j) total += weight[j] * values[j * stride + d];
            line[d] = total;
        }
    }
}

}  // namespace platform::mlx::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform::mlx::kernels {

HWY_EXPORT(ScoreKeys);
HWY_EXPORT(WeighValues);

void scoreKeys(const float* queries, std::int64_t rows, const float* keys, std::int64_t stride, std::int64_t count,
               std::int64_t depth, float* scores) {
    HWY_DYNAMIC_DISPATCH(ScoreKeys)(queries, rows, keys, stride, count, depth, scores);
}

void weighValues(const float* weights, std::int64_t rows, const float* values, std::int64_t stride,
                 std::int64_t count, std::int64_t depth, float* out) {
    HWY_DYNAMIC_DISPATCH(WeighValues)(weights, rows, values, stride, count, depth, out);
}

}  // namespace platform::mlx::kernels
#endif
