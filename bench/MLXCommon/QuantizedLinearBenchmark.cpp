// A 4-bit QuantizedLinear at the Qwen3 0.6B decoder's projection sizes
// (hidden 1024, 16 query and 8 key/value heads of 128, MLP width 3072,
// groups of 64), for 1 and 16 rows. Each case reports the weight bytes it
// reads per second and that figure as a fraction of the machine's copy
// bandwidth, measured first with every core copying a large buffer.
// Build with -DQUILLARY_BENCH=ON (Release), run build/<dir>/bench/MLXCommonBench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "Platform/MLX/MLX.hpp"

namespace {

namespace mlx = platform::mlx;
using mlxcommon::Linear;
using mlxcommon::QuantizedLinear;

// Bytes per second that all cores together copy from one 512 MiB buffer to another, best of five.
double copyBandwidth() {
    const std::size_t bytes = 512u << 20;
    std::vector<char> source(bytes, 1), target(bytes, 0);
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t share = bytes / workers;
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        auto start = std::chrono::steady_clock::now();
        {
            std::vector<std::jthread> copiers;
            for (unsigned i = 0; i < workers; ++i) {
                copiers.emplace_back([&, i] { std::memcpy(target.data() + i * share, source.data() + i * share, share); });
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, static_cast<double>(share * workers) / seconds);
    }
    benchmark::DoNotOptimize(target.data());
    return best;
}

double machineCopyBandwidth() {
    static const double bandwidth = copyBandwidth();
    return bandwidth;
}

std::size_t weightBytes(const QuantizedLinear& layer) { return layer.parameterMemoryBytes(); }

void runQuantizedLinear(benchmark::State& state, std::int64_t rows, std::int64_t inputs, std::int64_t outputs,
                        int bits) {
    mlx::random::seed(1);
    Linear dense(inputs, outputs, false);
    dense.update({{"weight", mlx::random::uniform(-0.05, 0.05, {outputs, inputs})}});
    auto layer = QuantizedLinear::fromLinear(dense, 64, bits);
    layer->update({{"scales", layer->parameter("scales").astype(mlx::Dtype::bfloat16)},
                   {"biases", layer->parameter("biases").astype(mlx::Dtype::bfloat16)}});
    const mlx::MLXArray x = mlx::random::uniform(-1, 1, {rows, inputs});
    const double bandwidth = machineCopyBandwidth();
    for (auto _ : state) benchmark::DoNotOptimize((*layer)(x));
    const double bytes = static_cast<double>(weightBytes(*layer));
    state.counters["weightBytesPerSecond"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1024);
    state.counters["copyBandwidth"] = benchmark::Counter(bandwidth, benchmark::Counter::kDefaults,
                                                         benchmark::Counter::kIs1024);
    state.counters["fractionOfCopyBandwidth"] =
        benchmark::Counter(bytes / bandwidth, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_QuantizedLinear4Bit(benchmark::State& state) {
    runQuantizedLinear(state, state.range(0), state.range(1), state.range(2), 4);
}

// One row through 4- and 8-bit layers with the float and the integer
// products; run with --benchmark_enable_random_interleaving to take them in turn.
void BM_QuantizedLinearIntegerProducts(benchmark::State& state) {
    mlx::setIntegerProducts(state.range(3) != 0);
    runQuantizedLinear(state, 1, state.range(0), state.range(1), static_cast<int>(state.range(2)));
    mlx::setIntegerProducts(false);
}

// rows, inputs, outputs: q_proj, k_proj and v_proj, o_proj, gate_proj and up_proj, down_proj.
BENCHMARK(BM_QuantizedLinear4Bit)
    ->ArgNames({"rows", "in", "out"})
    ->ArgsProduct({{1, 16}, {1024}, {2048, 1024, 3072}})
    ->Args({1, 2048, 1024})
    ->Args({16, 2048, 1024})
    ->Args({1, 3072, 1024})
    ->Args({16, 3072, 1024})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK(BM_QuantizedLinearIntegerProducts)
    ->ArgNames({"in", "out", "bits", "integer"})
    ->ArgsProduct({{1024}, {3072}, {4, 8}, {0, 1}})
    ->Args({3072, 1024, 4, 0})
    ->Args({3072, 1024, 4, 1})
    ->Args({3072, 1024, 8, 0})
    ->Args({3072, 1024, 8, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
