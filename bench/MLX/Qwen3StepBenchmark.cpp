// One generated token through a Qwen3-0.6B-shaped decoder on the MLX layer:
// 28 layers of width 1024, 16 query and 8 key/value heads of width 128, an
// MLP of 3072, 4-bit weights in groups of 64 with bf16 scales and biases, the
// tied 151936-word head, against a cache of 512 positions that grows by one
// position a step, as decoding grows it. Prints the weight
// bytes read per step, alone and with the cache, as a share of the read
// bandwidth measured in this run.
//
//   Qwen3StepBench [--threads N] [--steps N]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Platform/MLX/MLX.hpp"
#include "bench/Support/MachineRates.hpp"
#include "bench/Support/ResidentMemory.hpp"

using namespace platform::mlx;

namespace {

constexpr int kGroupSize = 64;
constexpr int kBits = 4;
constexpr std::int64_t kWidth = 1024, kHeads = 16, kKvHeads = 8, kHead = 128, kMlp = 3072, kLayers = 28,
                       kVocabulary = 151936, kCached = 512;

struct Weight {
    QuantizedArrays q;
    std::int64_t bytes = 0;
    std::int64_t parameters = 0;
};

// Random packed levels with scales and biases in the range a quantized
// layer has; made directly, since quantizing 600 M random floats takes longer
// than the benchmark.
Weight quantizedWeight(std::int64_t outputs, std::int64_t inputs) {
    static std::mt19937 generator(5);
    MLXArray words = MLXArray::allocate({outputs, inputs * kBits / 32}, Dtype::uint32);
    std::uint32_t* packed = words.mutableData<std::uint32_t>();
    for (std::int64_t i = 0; i < words.size(); ++i) packed[i] = static_cast<std::uint32_t>(generator());
    const MLXArray scales = random::uniform(0.001, 0.01, {outputs, inputs / kGroupSize}).astype(Dtype::bfloat16);
    const MLXArray biases = random::uniform(-0.05, 0.0, {outputs, inputs / kGroupSize}).astype(Dtype::bfloat16);
    return {{words, scales, biases}, outputs * inputs / 2 + 2 * 2 * outputs * inputs / kGroupSize, outputs * inputs};
}

MLXArray project(const MLXArray& x, const Weight& w) {
    return quantizedMatmul(x, w.q.weight, w.q.scales, w.q.biases, kGroupSize, kBits);
}

// Projections of one input in one pass, as the model's layers make them.
std::vector<MLXArray> projectTogether(const MLXArray& x, const std::vector<const Weight*>& weights) {
    std::vector<QuantizedArrays> arrays;
    for (const Weight* w : weights) arrays.push_back(w->q);
    return quantizedMatmuls(x, arrays, kGroupSize, kBits);
}

struct Layer {
    Weight q, k, v, o, gate, up, down;
    MLXArray norm = ones({kWidth}), postNorm = ones({kWidth}), headNorm = ones({kHead});
    MLXArray keys, values;
};

MLXArray layerStep(Layer& layer, const MLXArray& x, int offset) {
    const float scale = 1.0f / std::sqrt(static_cast<float>(kHead));
    const MLXArray h = fast::rmsNorm(x, layer.norm, 1e-6f);
    const std::vector<MLXArray> qkv = projectTogether(h, {&layer.q, &layer.k, &layer.v});
    MLXArray q = fast::rmsNorm(reshape(qkv[0], {1, 1, kHeads, kHead}), layer.headNorm, 1e-6f);
    MLXArray k = fast::rmsNorm(reshape(qkv[1], {1, 1, kKvHeads, kHead}), layer.headNorm, 1e-6f);
    const MLXArray v = transpose(reshape(qkv[2], {1, 1, kKvHeads, kHead}), {0, 2, 1, 3});
    q = fast::rope(transpose(q, {0, 2, 1, 3}), kHead, false, 1000000.0f, 1.0f, offset);
    k = fast::rope(transpose(k, {0, 2, 1, 3}), kHead, false, 1000000.0f, 1.0f, offset);
    layer.keys = appendAlong(layer.keys, k, 2);
    layer.values = appendAlong(layer.values, v, 2);
    const MLXArray attended = fast::scaledDotProductAttention(q, layer.keys, layer.values, scale);
    const MLXArray merged = reshape(transpose(attended, {0, 2, 1, 3}), {1, 1, kHeads * kHead});
    const MLXArray y = x + project(merged, layer.o);
    const MLXArray n = fast::rmsNorm(y, layer.postNorm, 1e-6f);
    const std::vector<MLXArray> gateUp = projectTogether(n, {&layer.gate, &layer.up});
    return y + project(silu(gateUp[0]) * gateUp[1], layer.down);
}

// The step's quantized products alone (197 matrices in 113 passes), on
// inputs of their widths: the kernel's share of the step, against the same
// bandwidth; with the float and the integer products, taken in turn.
struct ProductTimes {
    double floatMs;
    double integerMs;
};

ProductTimes projectionsMs(const std::vector<Layer>& layers, const Weight& head, int repeats) {
    const MLXArray narrow = random::uniform(-1, 1, {1, 1, kWidth});
    const MLXArray merged = random::uniform(-1, 1, {1, 1, kHeads * kHead});
    const MLXArray wide = random::uniform(-1, 1, {1, 1, kMlp});
    std::vector<double> times[2];
    for (int r = 0; r < 2 * repeats; ++r) {
        setIntegerProducts(r % 2 == 1);
        const auto start = std::chrono::steady_clock::now();
        for (const Layer& layer : layers) {
            eval(projectTogether(narrow, {&layer.q, &layer.k, &layer.v}));
            eval(projectTogether(narrow, {&layer.gate, &layer.up}));
            eval(project(merged, layer.o));
            eval(project(wide, layer.down));
        }
        eval(project(narrow, head));
        times[r % 2].push_back(bench::msSince(start));
    }
    setIntegerProducts(false);
    return {bench::median(times[0]), bench::median(times[1])};
}

// The step's working set: the key-value caches at their final length (float32)
// and the logits.
double stepWindowBytes(int steps) {
    return 4.0 * static_cast<double>(kLayers * 2 * kKvHeads * (kCached + steps + 1) * kHead + kVocabulary);
}

// The float32 keys and values a step's attention reads, on average over the
// steps timed (the cache holds kCached + step + 1 positions at step `step`).
double cacheBytesPerStep(int steps) {
    const double positions = static_cast<double>(kCached) + (steps + 1) / 2.0 + 1;
    return 4.0 * static_cast<double>(kLayers * 2 * kKvHeads * kHead) * positions;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 8;
    int steps = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--threads") threads = std::atoi(argv[i + 1]);
        if (option == "--steps") steps = std::atoi(argv[i + 1]);
    }
    setenv("QUILLARY_THREADS", std::to_string(threads).c_str(), 1);
    std::printf("CPU %s, %d threads\n", bench::cpuModel().c_str(), threads);
    random::seed(5);
    bench::ModelMemory memory;
    std::vector<Layer> layers(kLayers);
    std::int64_t bytes = 0, parameters = 0;
    for (Layer& layer : layers) {
        layer.q = quantizedWeight(kHeads * kHead, kWidth);
        layer.k = quantizedWeight(kKvHeads * kHead, kWidth);
        layer.v = quantizedWeight(kKvHeads * kHead, kWidth);
        layer.o = quantizedWeight(kWidth, kHeads * kHead);
        layer.gate = quantizedWeight(kMlp, kWidth);
        layer.up = quantizedWeight(kMlp, kWidth);
        layer.down = quantizedWeight(kWidth, kMlp);
        layer.keys = random::uniform(-1, 1, {1, kKvHeads, kCached, kHead});
        layer.values = random::uniform(-1, 1, {1, kKvHeads, kCached, kHead});
        for (const Weight* w : {&layer.q, &layer.k, &layer.v, &layer.o, &layer.gate, &layer.up, &layer.down}) {
            bytes += w->bytes;
            parameters += w->parameters;
        }
        parameters += 2 * kWidth + kHead;
    }
    const Weight head = quantizedWeight(kVocabulary, kWidth);
    bytes += head.bytes;
    parameters += head.parameters + kWidth;
    const MLXArray finalNorm = ones({kWidth});
    memory.loaded();
    std::vector<double> times;
    double first = 0;
    for (int step = 0; step <= steps; ++step) {
        MLXArray x = random::uniform(-1, 1, {1, 1, kWidth});
        const auto start = std::chrono::steady_clock::now();
        for (Layer& layer : layers) x = layerStep(layer, x, static_cast<int>(kCached) + step);
        const MLXArray logits = project(fast::rmsNorm(x, finalNorm, 1e-6f), head);
        eval(logits);
        (step == 0 ? first : times.emplace_back()) = bench::msSince(start);
    }
    const double steady = bench::median(times);
    memory.print("Qwen3-0.6B step", 2.0 * static_cast<double>(parameters), stepWindowBytes(steps));
    const double bandwidth = bench::readBandwidth(threads);
    const double effective = static_cast<double>(bytes) / (steady / 1000) / 1e9;
    std::printf("  Qwen3-0.6B 4-bit step  first %.1f ms  steady %.2f ms  %.0f MB of weights at %.1f GB/s = %.0f %% of "
                "read bandwidth %.1f GB/s\n",
                first, steady, static_cast<double>(bytes) / 1e6, effective, 100 * effective / bandwidth, bandwidth);
    const double withCache = (static_cast<double>(bytes) + cacheBytesPerStep(steps)) / (steady / 1000) / 1e9;
    std::printf("  with the key-value cache it reads  %.0f MB at %.1f GB/s = %.0f %% of read bandwidth\n",
                (static_cast<double>(bytes) + cacheBytesPerStep(steps)) / 1e6, withCache, 100 * withCache / bandwidth);
    const ProductTimes projections = projectionsMs(layers, head, steps);
    for (const auto& [name, ms] : {std::pair{"float", projections.floatMs}, std::pair{"integer", projections.integerMs}}) {
        const double kernel = static_cast<double>(bytes) / (ms / 1000) / 1e9;
        std::printf("  its quantized products alone, %-7s  %.2f ms  %.1f GB/s = %.0f %% of read bandwidth\n", name, ms,
                    kernel, 100 * kernel / bandwidth);
    }
    return 0;
}
