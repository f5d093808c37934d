#include "Platform/MLX/Ops/AttentionKernels.hpp"

#include <algorithm>

// Highway compiles this file once per instruction set and picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/MLX/Ops/AttentionKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace platform::mlx::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Each key row is loaded once for every query row; a row's vector of
// partial sums is reduced once.
void ScoreKeys(const float* queries, std::int64_t rows, const float* keys, std::int64_t stride, std::int64_t count,
               std::int64_t depth, float* scores) {
    const hn::ScalableTag<float> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t whole = depth / lanes * lanes;
    for (std::int64_t j = 0; j < count; ++j) {
        const float* key = keys + j * stride;
        for (std::int64_t r = 0; r < rows; ++r) {
            const float* query = queries + r * depth;
            auto sum = hn::Zero(df);
            for (std::int64_t d = 0; d < whole; d += lanes) {
                sum = hn::MulAdd(hn::LoadU(df, query + d), hn::LoadU(df, key + d), sum);
            }
            float total = hn::GetLane(hn::SumOfLanes(df, sum));
            for (std::int64_t d = whole; d < depth; ++d) total += query[d] * key[d];
            scores[r * count + j] = total;
        }
    }
}

void WeighValues(const float* weights, std::int64_t rows, const float* values, std::int64_t stride,
                 std::int64_t count, std::int64_t depth, float* out) {
    const hn::ScalableTag<float> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t whole = depth / lanes * lanes;
    std::fill(out, out + rows * depth, 0.0f);
    for (std::int64_t j = 0; j < count; ++j) {
        const float* value = values + j * stride;
        for (std::int64_t r = 0; r < rows; ++r) {
            const float weight = weights[r * count + j];
            const auto w = hn::Set(df, weight);
            float* line = out + r * depth;
            for (std::int64_t d = 0; d < whole; d += lanes) {
                hn::StoreU(hn::MulAdd(w, hn::LoadU(df, value + d), hn::LoadU(df, line + d)), df, line + d);
            }
            for (std::int64_t d = whole; d < depth; ++d) line[d] += weight * value[d];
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
