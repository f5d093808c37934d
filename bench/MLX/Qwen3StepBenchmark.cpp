// One generated token through a Qwen3-0.6B-shaped decoder on the MLX layer:
// 28 layers of width 1024, 16 query and 8 key/value heads of width 128, an
// MLP of 3072, 4-bit weights in groups of 64 with bf16 scales and biases, the
// tied 151936-word head, against a cache of 512 positions that grows by one
// position a step, as decoding grows it. Prints the weight
// bytes read per step, alone and with the cache, as a share of the read
// bandwidth measured in this run; the step and its attention alone with the
// cache in float32 and in float16, timed in alternation; and whether the
// speed switches decode the float32 path's greedy tokens.
//
//   Qwen3StepBench [--threads N] [--steps N]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Platform/MLX/HalfPrecisionCaches.hpp"
#include "Platform/MLX/MLX.hpp"
#include "bench/Support/MachineRates.hpp"
#include "bench/Support/ResidentMemory.hpp"
#include "tests/TestSupport/GreedyAgreement.hpp"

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
};

struct Decoder {
    std::vector<Layer> layers;
    Weight head;  // tied: its dequantized rows are also the token embedding
    MLXArray finalNorm = ones({kWidth});
};

// One layer's keys and values [1, kv heads, positions, head width], absent
// before the first step.
struct LayerCache {
    std::optional<MLXArray> keys, values;
};
using Cache = std::vector<LayerCache>;

// As the model's attention appends: in the element type the switch picks.
void append(LayerCache& cache, const MLXArray& k, const MLXArray& v) {
    const Dtype kept = cacheDtype(k.dtype());
    cache.keys = cache.keys ? appendAlong(*cache.keys, k.astype(kept), 2) : k.astype(kept).contiguous();
    cache.values = cache.values ? appendAlong(*cache.values, v.astype(kept), 2) : v.astype(kept).contiguous();
}

// A cache of kCached random positions in `type`.
Cache filledCache(Dtype type) {
    Cache cache(kLayers);
    for (LayerCache& layer : cache) {
        layer.keys = random::uniform(-1, 1, {1, kKvHeads, kCached, kHead}).astype(type);
        layer.values = random::uniform(-1, 1, {1, kKvHeads, kCached, kHead}).astype(type);
    }
    return cache;
}

MLXArray layerStep(const Layer& layer, LayerCache& cache, const MLXArray& x, int offset) {
    const float scale = 1.0f / std::sqrt(static_cast<float>(kHead));
    const MLXArray h = fast::rmsNorm(x, layer.norm, 1e-6f);
    const std::vector<MLXArray> qkv = projectTogether(h, {&layer.q, &layer.k, &layer.v});
    MLXArray q = fast::rmsNorm(reshape(qkv[0], {1, 1, kHeads, kHead}), layer.headNorm, 1e-6f);
    MLXArray k = fast::rmsNorm(reshape(qkv[1], {1, 1, kKvHeads, kHead}), layer.headNorm, 1e-6f);
    const MLXArray v = transpose(reshape(qkv[2], {1, 1, kKvHeads, kHead}), {0, 2, 1, 3});
    q = fast::rope(transpose(q, {0, 2, 1, 3}), kHead, false, 1000000.0f, 1.0f, offset);
    k = fast::rope(transpose(k, {0, 2, 1, 3}), kHead, false, 1000000.0f, 1.0f, offset);
    append(cache, k, v);
    const MLXArray attended = fast::scaledDotProductAttention(q, *cache.keys, *cache.values, scale);
    const MLXArray merged = reshape(transpose(attended, {0, 2, 1, 3}), {1, 1, kHeads * kHead});
    const MLXArray y = x + project(merged, layer.o);
    const MLXArray n = fast::rmsNorm(y, layer.postNorm, 1e-6f);
    const std::vector<MLXArray> gateUp = projectTogether(n, {&layer.gate, &layer.up});
    return y + project(silu(gateUp[0]) * gateUp[1], layer.down);
}

// The logits after `x` [1, 1, width] at `position`; the cache grows by it.
MLXArray decoderStep(const Decoder& decoder, Cache& cache, MLXArray x, int position) {
    for (std::size_t i = 0; i < decoder.layers.size(); ++i) x = layerStep(decoder.layers[i], cache[i], x, position);
    return project(fast::rmsNorm(x, decoder.finalNorm, 1e-6f), decoder.head);
}

// 100 greedy steps from a fresh cache with the switch off, then on, each
// token's embedding its head row dequantized; the switch is left as it was.
testsupport::GreedyAgreement greedyCheck(const Decoder& decoder, const testsupport::SpeedSwitch& speedSwitch) {
    return testsupport::compareSwitchedGreedy(speedSwitch, [&] {
        Cache cache(kLayers);
        return testsupport::greedyRun(
            [&](std::int32_t token, int position) {
                const MLXArray id(std::vector<std::int32_t>{token}, {1});
                const MLXArray row = dequantize(take(decoder.head.q.weight, id, 0), take(decoder.head.q.scales, id, 0),
                                                take(decoder.head.q.biases, id, 0), kGroupSize, kBits);
                return decoderStep(decoder, cache, reshape(row.astype(Dtype::float32), {1, 1, kWidth}), position)
                    .toVector<float>();
            },
            0, 100);
    });
}

// The step's attention alone, its 28 layers over the caches as they are.
double attentionMs(const Cache& cache, int repeats) {
    const MLXArray q = random::uniform(-1, 1, {1, kHeads, 1, kHead});
    const float scale = 1.0f / std::sqrt(static_cast<float>(kHead));
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (const LayerCache& layer : cache) eval(fast::scaledDotProductAttention(q, *layer.keys, *layer.values, scale));
        times.push_back(bench::msSince(start));
    }
    return bench::median(times);
}

// The step's quantized products alone (197 matrices in 113 passes), on
// inputs of their widths: the kernel's share of the step, against the same
// bandwidth; with the float and the integer products, taken in turn.
struct ProductTimes {
    double floatMs;
    double integerMs;
};

ProductTimes projectionsMs(const Decoder& decoder, int repeats) {
    const MLXArray narrow = random::uniform(-1, 1, {1, 1, kWidth});
    const MLXArray merged = random::uniform(-1, 1, {1, 1, kHeads * kHead});
    const MLXArray wide = random::uniform(-1, 1, {1, 1, kMlp});
    std::vector<double> times[2];
    for (int r = 0; r < 2 * repeats; ++r) {
        setIntegerProducts(r % 2 == 1);
        const auto start = std::chrono::steady_clock::now();
        for (const Layer& layer : decoder.layers) {
            eval(projectTogether(narrow, {&layer.q, &layer.k, &layer.v}));
            eval(projectTogether(narrow, {&layer.gate, &layer.up}));
            eval(project(merged, layer.o));
            eval(project(wide, layer.down));
        }
        eval(project(narrow, decoder.head));
        times[r % 2].push_back(bench::msSince(start));
    }
    setIntegerProducts(false);
    return {bench::median(times[0]), bench::median(times[1])};
}

// The step's working set: the key-value caches at their final length, of
// `cacheItem` bytes an element, and the float32 logits.
double stepWindowBytes(int steps, double cacheItem) {
    return cacheItem * static_cast<double>(kLayers * 2 * kKvHeads * (kCached + steps + 1) * kHead) +
           4.0 * static_cast<double>(kVocabulary);
}

// The keys and values a step's attention reads, on average over the steps
// timed (the cache holds kCached + step + 1 positions at step `step`).
double cacheBytesPerStep(int steps, double cacheItem) {
    const double positions = static_cast<double>(kCached) + (steps + 1) / 2.0 + 1;
    return cacheItem * static_cast<double>(kLayers * 2 * kKvHeads * kHead) * positions;
}

// The keys and values of a cache of `positions`.
double cacheElements(std::int64_t positions) {
    return static_cast<double>(kLayers * 2 * kKvHeads * kHead * positions);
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
    Decoder decoder;
    decoder.layers.resize(kLayers);
    std::int64_t bytes = 0, parameters = 0;
    for (Layer& layer : decoder.layers) {
        layer.q = quantizedWeight(kHeads * kHead, kWidth);
        layer.k = quantizedWeight(kKvHeads * kHead, kWidth);
        layer.v = quantizedWeight(kKvHeads * kHead, kWidth);
        layer.o = quantizedWeight(kWidth, kHeads * kHead);
        layer.gate = quantizedWeight(kMlp, kWidth);
        layer.up = quantizedWeight(kMlp, kWidth);
        layer.down = quantizedWeight(kWidth, kMlp);
        for (const Weight* w : {&layer.q, &layer.k, &layer.v, &layer.o, &layer.gate, &layer.up, &layer.down}) {
            bytes += w->bytes;
            parameters += w->parameters;
        }
        parameters += 2 * kWidth + kHead;
    }
    decoder.head = quantizedWeight(kVocabulary, kWidth);
    bytes += decoder.head.bytes;
    parameters += decoder.head.parameters + kWidth;
    const bool halfByDefault = halfPrecisionCaches();
    const Dtype kept = cacheDtype(Dtype::float32);
    const double keptItem = static_cast<double>(itemSize(kept));
    // Both caches hold the same random positions, the half one rounded.
    Cache floatCache = filledCache(Dtype::float32);
    Cache halfCache(kLayers);
    for (int i = 0; i < kLayers; ++i) {
        halfCache[i].keys = floatCache[i].keys->astype(Dtype::float16);
        halfCache[i].values = floatCache[i].values->astype(Dtype::float16);
    }
    memory.loaded();
    // Each step is timed once with each cache, in alternation, on the same input.
    std::vector<double> floatTimes, halfTimes;
    double floatFirst = 0, halfFirst = 0;
    for (int step = 0; step <= steps; ++step) {
        const MLXArray x = random::uniform(-1, 1, {1, 1, kWidth});
        for (const bool half : {false, true}) {
            setHalfPrecisionCaches(half);
            const auto start = std::chrono::steady_clock::now();
            eval(decoderStep(decoder, half ? halfCache : floatCache, x, static_cast<int>(kCached) + step));
            (step == 0 ? (half ? halfFirst : floatFirst) : (half ? halfTimes : floatTimes).emplace_back()) =
                bench::msSince(start);
        }
    }
    setHalfPrecisionCaches(halfByDefault);
    const double floatSteady = bench::median(floatTimes), halfSteady = bench::median(halfTimes);
    const double first = halfByDefault ? halfFirst : floatFirst;
    const double steady = halfByDefault ? halfSteady : floatSteady;
    memory.print("Qwen3-0.6B step", 2.0 * static_cast<double>(parameters), stepWindowBytes(steps, keptItem));
    const double bandwidth = bench::readBandwidth(threads);
    const double effective = static_cast<double>(bytes) / (steady / 1000) / 1e9;
    std::printf("  Qwen3-0.6B 4-bit step  first %.1f ms  steady %.2f ms  %.0f MB of weights at %.1f GB/s = %.0f %% of "
                "read bandwidth %.1f GB/s\n",
                first, steady, static_cast<double>(bytes) / 1e6, effective, 100 * effective / bandwidth, bandwidth);
    const double cacheBytes = cacheBytesPerStep(steps, keptItem);
    const double withCache = (static_cast<double>(bytes) + cacheBytes) / (steady / 1000) / 1e9;
    std::printf("  with the key-value cache (%s) it reads  %.0f MB at %.1f GB/s = %.0f %% of read bandwidth\n",
                dtypeName(kept).c_str(), (static_cast<double>(bytes) + cacheBytes) / 1e6, withCache,
                100 * withCache / bandwidth);
    std::printf("  step with a float32 cache  %.2f ms, with a float16 cache  %.2f ms = %.2f x\n", floatSteady,
                halfSteady, floatSteady / halfSteady);
    const ProductTimes projections = projectionsMs(decoder, steps);
    for (const auto& [name, ms] : {std::pair{"float", projections.floatMs}, std::pair{"integer", projections.integerMs}}) {
        const double kernel = static_cast<double>(bytes) / (ms / 1000) / 1e9;
        std::printf("  its quantized products alone, %-7s  %.2f ms  %.1f GB/s = %.0f %% of read bandwidth\n", name, ms,
                    kernel, 100 * kernel / bandwidth);
    }
    // Alternating repeats of the attention alone over each cache at its final length.
    const double elements = cacheElements(floatCache.front().keys->dim(2));
    std::vector<double> floatAttention, halfAttention;
    for (int r = 0; r < 5; ++r) {
        floatAttention.push_back(attentionMs(floatCache, steps));
        halfAttention.push_back(attentionMs(halfCache, steps));
    }
    for (const bool half : {false, true}) {
        const double ms = bench::median(half ? halfAttention : floatAttention);
        const double rate = elements * (half ? 2.0 : 4.0) / (ms / 1000) / 1e9;
        std::printf("  its attention alone over a %s cache  %.3f ms  %.1f GB/s = %.0f %% of read bandwidth, "
                    "%.1f G elements/s\n",
                    half ? "float16" : "float32", ms, rate, 100 * rate / bandwidth, elements / (ms / 1000) / 1e9);
    }
    for (const testsupport::SpeedSwitch& speedSwitch :
         {testsupport::SpeedSwitch{"half-precision caches", setHalfPrecisionCaches, halfPrecisionCaches},
          testsupport::SpeedSwitch{"integer products", setIntegerProducts, integerProducts}}) {
        std::printf("  greedy with %s (%s by default): %s\n", speedSwitch.name, speedSwitch.get() ? "on" : "off",
                    greedyCheck(decoder, speedSwitch).describe().c_str());
    }
    return 0;
}
