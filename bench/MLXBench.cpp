// Hot paths of the MLX array layer at the sizes of the Qwen3 0.6B decoder:
// hidden width 1024, 16 query and 8 key/value heads of width 128, 4-bit
// weights in groups of 64. Build with -DQUILLARY_BENCH=ON (Release), run
// build/<dir>/bench/MLXBench.
#include "Platform/MLX/MLX.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace platform::mlx;

namespace {

constexpr int kGroupSize = 64;
constexpr int kBits = 4;

QuantizedArrays quantizedWeight(std::int64_t outputs, std::int64_t inputs) {
    const QuantizedArrays q = quantize(random::uniform(-0.05, 0.05, {outputs, inputs}), kGroupSize, kBits);
    return {q.weight, q.scales.astype(Dtype::bfloat16), q.biases.astype(Dtype::bfloat16)};
}

MLXArray project(const MLXArray& x, const QuantizedArrays& w) {
    return quantizedMatmul(x, w.weight, w.scales, w.biases, kGroupSize, kBits);
}

// x [rows, 4096] times a 4-bit weight of 1024 outputs × 4096 inputs.
void BM_QuantizedMatmul4Bit(benchmark::State& state) {
    random::seed(1);
    const QuantizedArrays w = quantizedWeight(1024, 4096);
    const MLXArray x = random::uniform(-1, 1, {state.range(0), 4096});
    for (auto _ : state) benchmark::DoNotOptimize(project(x, w));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 1024 * 4096);
}
BENCHMARK(BM_QuantizedMatmul4Bit)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The fused attention of one generated token against a cache of range(0) positions.
void BM_AttentionDecode(benchmark::State& state) {
    random::seed(2);
    const std::int64_t cached = state.range(0);
    const MLXArray q = random::uniform(-1, 1, {1, 16, 1, 128});
    const MLXArray k = random::uniform(-1, 1, {1, 8, cached, 128});
    const MLXArray v = random::uniform(-1, 1, {1, 8, cached, 128});
    const float scale = 1.0f / std::sqrt(128.0f);
    for (auto _ : state) benchmark::DoNotOptimize(fast::scaledDotProductAttention(q, k, v, scale));
}
BENCHMARK(BM_AttentionDecode)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Causal attention over a prompt of range(0) positions.
void BM_AttentionPrefill(benchmark::State& state) {
    random::seed(3);
    const std::int64_t length = state.range(0);
    const MLXArray q = random::uniform(-1, 1, {1, 16, length, 128});
    const MLXArray k = random::uniform(-1, 1, {1, 8, length, 128});
    const MLXArray v = random::uniform(-1, 1, {1, 8, length, 128});
    const float scale = 1.0f / std::sqrt(128.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            fast::scaledDotProductAttention(q, k, v, scale, fast::AttentionMask::causal()));
    }
}
BENCHMARK(BM_AttentionPrefill)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One decoder layer's whole attention block for one new token: input norm,
// 4-bit q/k/v projections, per-head norms, rotary positions, the cache
// extended by one, attention over range(0) + 1 positions and the output projection.
void BM_DecoderLayerAttentionStep(benchmark::State& state) {
    random::seed(4);
    const std::int64_t cached = state.range(0);
    const QuantizedArrays qProj = quantizedWeight(16 * 128, 1024);
    const QuantizedArrays kProj = quantizedWeight(8 * 128, 1024);
    const QuantizedArrays vProj = quantizedWeight(8 * 128, 1024);
    const QuantizedArrays oProj = quantizedWeight(1024, 16 * 128);
    const MLXArray norm = ones({1024});
    const MLXArray headNorm = ones({128});
    const MLXArray x = random::uniform(-1, 1, {1, 1, 1024});
    const MLXArray keyCache = random::uniform(-1, 1, {1, 8, cached, 128});
    const MLXArray valueCache = random::uniform(-1, 1, {1, 8, cached, 128});
    const float scale = 1.0f / std::sqrt(128.0f);
    const int offset = static_cast<int>(cached);
    for (auto _ : state) {
        const MLXArray h = fast::rmsNorm(x, norm, 1e-6f);
        MLXArray q = fast::rmsNorm(reshape(project(h, qProj), {1, 1, 16, 128}), headNorm, 1e-6f);
        MLXArray k = fast::rmsNorm(reshape(project(h, kProj), {1, 1, 8, 128}), headNorm, 1e-6f);
        const MLXArray v = transpose(reshape(project(h, vProj), {1, 1, 8, 128}), {0, 2, 1, 3});
        q = fast::rope(transpose(q, {0, 2, 1, 3}), 128, false, 1000000.0f, 1.0f, offset);
        k = fast::rope(transpose(k, {0, 2, 1, 3}), 128, false, 1000000.0f, 1.0f, offset);
        const MLXArray keys = concatenate({keyCache, k}, 2);
        const MLXArray values = concatenate({valueCache, v}, 2);
        const MLXArray attended = fast::scaledDotProductAttention(q, keys, values, scale);
        const MLXArray merged = reshape(transpose(attended, {0, 2, 1, 3}), {1, 1, 16 * 128});
        benchmark::DoNotOptimize(x + project(merged, oProj));
    }
}
BENCHMARK(BM_DecoderLayerAttentionStep)->Arg(512)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
