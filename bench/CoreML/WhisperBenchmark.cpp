// The Whisper shapes through the Core ML executor against the machine's
// sgemm rate, its memory bandwidth and PyTorch's CPU float32, all measured in
// this run: encoders of the tiny, base, small and large-v3-turbo shapes on one
// 30-second window, and the large-v3-turbo decoder step with its caches.
//
//   WhisperBench [--threads N] [--steps N] [--repeats N] [--skip-torch] [SIZE...] [scaling] [decoder]
//
// --skip-torch leaves PyTorch out (its large-v3-turbo window takes minutes).
// `scaling` times the large-v3-turbo encoder at 1, 4, 8 threads and one per
// core, each count in a process of its own (the shared pool's size is read
// once, when it starts), against the sgemm rate at that count.
// QUILLARY_OP_PROFILE=1 adds the time per operation type.
//
// Weights are random fp16, written at start by whisper_shapes.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Platform/CoreML/HalfPrecisionCaches.hpp"
#include "Platform/CoreML/MIL/OpProfile.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "bench/Support/HourOfAudio.hpp"
#include "bench/Support/MachineRates.hpp"
#include "bench/Support/OpProfileReport.hpp"
#include "bench/Support/PredictionTiming.hpp"
#include "bench/Support/ResidentMemory.hpp"
#include "tests/TestSupport/GreedyAgreement.hpp"

namespace {

using namespace platform::coreml;
using Clock = std::chrono::steady_clock;

const std::string kScript = std::string(QUILLARY_SOURCE_DIR) + "/bench/CoreML/whisper_shapes.py";
constexpr std::int64_t kFrames = 1500;

struct EncoderShape {
    std::string name;
    std::int64_t width, heads, layers, mels;
};

const std::vector<EncoderShape> kEncoders = {
    {"tiny", 384, 6, 4, 80}, {"base", 512, 8, 6, 80}, {"small", 768, 12, 12, 80}, {"large-v3-turbo", 1280, 20, 32, 128}};

struct Options {
    int threads = 8;
    int steps = 100;
    int repeats = 0;  // 0: by size
    bool torch = true;
    std::vector<std::string> parts;
    std::string scalingModel;  // set in the child process timing one thread count
};

double encoderFlops(const EncoderShape& s) {
    const double w = static_cast<double>(s.width), f = kFrames;
    const double convolutions = 2 * (2 * f) * w * s.mels * 3 + 2 * f * w * w * 3;
    const double layer = 2 * f * w * w * 4 + 2 * f * w * 4 * w * 2 + 2 * 2 * f * f * w;
    return convolutions + layer * static_cast<double>(s.layers);
}

// The products one encoder layer makes, at its sizes.
std::vector<bench::GemmShape> encoderProducts(const EncoderShape& s) {
    const std::int64_t w = s.width, head = s.width / s.heads;
    return {{kFrames, w, w, 4}, {kFrames, 4 * w, w, 1}, {kFrames, w, 4 * w, 1},
            {kFrames, kFrames, head, s.heads}, {kFrames, head, kFrames, s.heads}};
}

// One window's working set: the float32 tensors a layer holds at its widest
// point, attention (the residual stream, its norm, q, k, v and the attention
// output, frames × width each; the scores and their softmax, heads × frames²
// each), with the window's input and output. The executor computes in float32.
double encoderWindowBytes(const EncoderShape& s) {
    const double f = kFrames, w = static_cast<double>(s.width);
    return 4 * (static_cast<double>(s.mels) * 2 * f + 6 * f * w + 2 * static_cast<double>(s.heads) * f * f + f * w);
}

bench::Timing torchTiming(const std::string& arguments) {
    std::istringstream output(bench::commandOutput(fmt::format("/usr/bin/python3 '{}' {}", kScript, arguments)));
    bench::Timing timing;
    output >> timing.firstMs >> timing.steadyMs;
    return timing;
}

void writeEncoder(const EncoderShape& shape, const std::filesystem::path& folder) {
    bench::commandOutput(fmt::format("/usr/bin/python3 '{}' encoder '{}' {}", kScript, folder.string(), shape.name));
}

// First call and the median of `repeats` warm calls of one 30-second window
// (none: the first call alone), with the resident memory they took.
bench::Timing encoderTiming(const EncoderShape& shape, const std::filesystem::path& folder, int repeats) {
    bench::ModelMemory memory;
    const auto loadStart = Clock::now();
    const MLModel model(folder);
    memory.loaded();
    std::printf("  %-15s loaded in %.0f ms\n", shape.name.c_str(), bench::msSince(loadStart));
    MLMultiArray mel = bench::sineArray({1, shape.mels, 2 * kFrames});
    bench::Timing timing =
        bench::predictionTiming(model, MLDictionaryFeatureProvider({{"melspectrogram_features", mel}}), mel, repeats);
    if (repeats == 0) timing.steadyMs = timing.firstMs;
    memory.print(shape.name, static_cast<double>(std::filesystem::file_size(folder / "weights" / "weight.bin")),
                 encoderWindowBytes(shape));
    if (repeats > 0) bench::printOpProfile(shape.name + " encoder", repeats);
    return timing;
}

struct EncoderResult {
    bench::Timing ours, torch;
};

EncoderResult benchEncoder(const EncoderShape& shape, const Options& options) {
    const int repeats = options.repeats > 0 ? options.repeats : (shape.width >= 1280 ? 2 : shape.width >= 768 ? 3 : 7);
    EncoderResult result;
    const std::filesystem::path root = bench::temporaryFolder("quillary-whisper");
    writeEncoder(shape, root / "model");
    result.ours = encoderTiming(shape, root / "model", repeats);
    std::filesystem::remove_all(root);
    // PyTorch takes many times longer per window: fewer warm calls keep the run short.
    if (options.torch) {
        result.torch = torchTiming(fmt::format("torch-encoder {} {} {}", shape.name, options.threads, std::max(1, repeats / 3)));
    }
    const double rate = bench::sgemmRate(encoderProducts(shape), options.threads);
    const double flops = encoderFlops(shape);
    const double achieved = flops / (result.ours.steadyMs / 1000) / 1e9;
    std::printf("  %-15s first %8.0f ms  steady %8.1f ms  %6.1f GFLOP/s = %3.0f %% of sgemm %6.1f GFLOP/s | "
                "PyTorch %8.1f ms (first %.0f): ours %.2fx faster\n",
                shape.name.c_str(), result.ours.firstMs, result.ours.steadyMs, achieved, 100 * achieved / rate, rate,
                result.torch.steadyMs, result.torch.firstMs, result.torch.steadyMs / result.ours.steadyMs);
    std::fflush(stdout);
    return result;
}

const EncoderShape& largeEncoder() { return kEncoders.back(); }

// The child process of one thread count (--threads): the window's time and
// the sgemm rate at that count, printed last as "scaling MS RATE" for the parent.
void timeScalingPoint(const Options& options) {
    const int repeats = options.threads == 1 ? 0 : options.repeats > 0 ? options.repeats : 3;
    const bench::Timing timing = encoderTiming(largeEncoder(), options.scalingModel, repeats);
    std::printf("scaling %.3f %.3f\n", timing.steadyMs, bench::sgemmRate(encoderProducts(largeEncoder()), options.threads));
}

struct ScalingPoint {
    int threads = 0;
    double ms = 0, rate = 0;
};

// Runs this program again as the child of one thread count, passing on what it prints.
ScalingPoint scalingPoint(const std::filesystem::path& folder, int threads, const Options& options) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::istringstream output(bench::commandOutput(
        fmt::format("'{}' --threads {} --repeats {} --scaling-child '{}'", self, threads, options.repeats, folder.string())));
    ScalingPoint point{threads};
    std::string line;
    while (std::getline(output, line)) {
        if (std::sscanf(line.c_str(), "scaling %lf %lf", &point.ms, &point.rate) != 2) std::printf("%s\n", line.c_str());
    }
    const double achieved = encoderFlops(largeEncoder()) / (point.ms / 1000) / 1e9;
    std::printf("  %2d threads %s %8.1f ms  %6.1f GFLOP/s = %3.0f %% of sgemm %6.1f GFLOP/s at %d threads\n", threads,
                threads == 1 ? "one call " : "steady   ", point.ms, achieved, 100 * achieved / point.rate, point.rate, threads);
    std::fflush(stdout);
    return point;
}

// The large-v3-turbo encoder at 1, 4, 8 threads and one thread per core
// (the first two left out where the machine has fewer cores), one window each.
void benchScaling(const Options& options) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts;
    for (int threads : {1, 4, 8, cores}) {
        if (threads <= cores && (counts.empty() || counts.back() < threads)) counts.push_back(threads);
    }
    std::printf("  large-v3-turbo encoder over %d cores:\n", cores);
    std::fflush(stdout);
    const std::filesystem::path root = bench::temporaryFolder("quillary-scaling");
    writeEncoder(largeEncoder(), root / "model");
    std::map<int, ScalingPoint> points;
    for (int threads : counts) points[threads] = scalingPoint(root / "model", threads, options);
    std::filesystem::remove_all(root);
    const auto speedUp = [&](int from, int to) {
        if (!points.count(from) || !points.count(to) || from == to) return;
        std::printf("  %d -> %d threads: %.2fx faster (sgemm %.2fx)\n", from, to, points[from].ms / points[to].ms,
                    points[to].rate / points[from].rate);
    };
    speedUp(4, 8);
    speedUp(8, cores);
    std::fflush(stdout);
}

// The decoder's working set: its states (each layer's self-attention caches of
// 448 positions and the window's cross-attention keys and values, float32 in
// the executor), one layer's caches written anew beside those read, and the
// logits.
double decoderWindowBytes() {
    const double width = 1280, layers = 4, context = 448, vocabulary = 51866;
    const double layerCaches = 2 * width * context;
    return 4 * (layers * (layerCaches + 2 * width * kFrames) + layerCaches + vocabulary);
}

// The cache bytes one decoder step reads: each layer's self-attention keys
// and values over the 448 positions and its cross-attention keys and values
// over the window's frames, in halves or in floats.
double decoderCacheBytes(bool halves) {
    const double width = 1280, layers = 4, context = 448;
    return (halves ? 2 : 4) * layers * 2 * width * (context + kFrames);
}

constexpr std::int32_t kStartOfTranscript = 50258;

// One decoder step: `token` at `position`, the mask hiding the positions not yet written.
MLDictionaryFeatureProvider decoderStep(const MLModel& model, MLState& state, std::int32_t tokenId, int step) {
    MLMultiArray token({1}, MLMultiArrayDataType::int32);
    MLMultiArray position({1}, MLMultiArrayDataType::int32);
    MLMultiArray mask({1, 1, 1, 448}, MLMultiArrayDataType::float32);
    static_cast<std::int32_t*>(token.dataPointer())[0] = tokenId;
    static_cast<std::int32_t*>(position.dataPointer())[0] = step;
    for (int i = 0; i < 448; ++i) static_cast<float*>(mask.dataPointer())[i] = i <= step ? 0.0f : -1e4f;
    return model.prediction(MLDictionaryFeatureProvider({{"input_ids", token}, {"cache_length", position}, {"kv_cache_update_mask", mask}}),
                            state);
}

// `steps` fixed tokens into a fresh cache after a first step: the first step's
// time, and the warm steps' times appended to `warm`.
double timeDecoderSteps(const MLModel& model, int steps, std::vector<double>& warm) {
    MLState state = model.newState();
    double firstMs = 0;
    for (int step = 0; step <= steps; ++step) {
        const auto start = Clock::now();
        decoderStep(model, state, kStartOfTranscript + step % 7, step);
        (step == 0 ? firstMs : warm.emplace_back()) = bench::msSince(start);
        if (step == 0) OpProfile::reset();
    }
    return firstMs;
}

// The decoder step: 100 tokens into a fresh cache, as one window's text.
bench::Timing decoderTiming(const std::filesystem::path& folder, int steps) {
    bench::Timing timing;
    bench::ModelMemory memory;
    const MLModel model(folder);
    memory.loaded();
    std::vector<double> warm;
    timing.firstMs = timeDecoderSteps(model, steps, warm);
    timing.steadyMs = bench::median(warm);
    memory.print("decoder", static_cast<double>(std::filesystem::file_size(folder / "weights" / "weight.bin")),
                 decoderWindowBytes());
    bench::printOpProfile("decoder step", steps);
    return timing;
}

// 100 greedy steps into a fresh cache, each fed the previous step's choice.
testsupport::GreedyRun greedyDecoding(const MLModel& model) {
    MLState state = model.newState();
    return testsupport::greedyRun(
        [&](std::int32_t token, int position) {
            const auto logits = decoderStep(model, state, token, position).featureValue("logits")->multiArrayValue();
            const auto* values = static_cast<const float*>(logits->dataPointer());
            return std::vector<float>(values, values + logits->count());
        },
        kStartOfTranscript, 100);
}

struct HalfStatesComparison {
    double float32Ms = 0, halfMs = 0;  // medians of the warm steps
    testsupport::GreedyAgreement agreement;
};

// The decoder with its fp16 states kept in float32 and in half precision:
// greedy decoding compared, and the step timed in alternating rounds so both
// see the same machine.
HalfStatesComparison compareHalfStates(const std::filesystem::path& folder, int steps) {
    const bool setting = halfPrecisionCaches();
    setHalfPrecisionCaches(false);
    const MLModel float32(folder);
    setHalfPrecisionCaches(true);
    const MLModel half(folder);
    setHalfPrecisionCaches(setting);
    HalfStatesComparison comparison;
    comparison.agreement = testsupport::compareGreedy(greedyDecoding(float32), greedyDecoding(half));
    std::vector<double> float32Warm, halfWarm;
    for (int round = 0; round < 3; ++round) {
        timeDecoderSteps(float32, steps, float32Warm);
        timeDecoderSteps(half, steps, halfWarm);
    }
    comparison.float32Ms = bench::median(float32Warm);
    comparison.halfMs = bench::median(halfWarm);
    return comparison;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--threads" && i + 1 < argc) options.threads = std::atoi(argv[++i]);
        else if (argument == "--steps" && i + 1 < argc) options.steps = std::atoi(argv[++i]);
        else if (argument == "--repeats" && i + 1 < argc) options.repeats = std::atoi(argv[++i]);
        else if (argument == "--skip-torch") options.torch = false;
        else if (argument == "--scaling-child" && i + 1 < argc) options.scalingModel = argv[++i];
        else options.parts.push_back(argument);
    }
    if (options.parts.empty()) options.parts = {"tiny", "base", "small", "large-v3-turbo", "scaling", "decoder"};
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // Before anything starts the shared pool.
    setenv("QUILLARY_THREADS", std::to_string(options.threads).c_str(), 1);
    if (!options.scalingModel.empty()) {
        timeScalingPoint(options);
        return 0;
    }
    std::printf("CPU %s, %d threads\n", bench::cpuModel().c_str(), options.threads);
    std::map<std::string, EncoderResult> encoders;
    for (const EncoderShape& shape : kEncoders) {
        for (const std::string& part : options.parts) {
            if (part == shape.name) encoders[shape.name] = benchEncoder(shape, options);
        }
    }
    for (const std::string& part : options.parts) {
        if (part == "scaling") benchScaling(options);
    }
    bool decoder = false;
    for (const std::string& part : options.parts) decoder = decoder || part == "decoder";
    if (!decoder) return 0;
    const std::filesystem::path root = bench::temporaryFolder("quillary-decoder");
    const std::filesystem::path folder = root / "model";
    bench::commandOutput(fmt::format("/usr/bin/python3 '{}' decoder '{}'", kScript, folder.string()));
    const std::uintmax_t weightBytes = std::filesystem::file_size(folder / "weights" / "weight.bin");
    const bench::Timing ours = decoderTiming(folder, options.steps);
    const HalfStatesComparison halfStates = compareHalfStates(folder, options.steps);
    std::filesystem::remove_all(root);
    const bench::Timing torch = options.torch
                                    ? torchTiming(fmt::format("torch-decoder {} {}", options.threads, std::max(1, options.steps / 5)))
                                    : bench::Timing{};
    const double bandwidth = bench::readBandwidth(options.threads);
    const double effective = static_cast<double>(weightBytes) / (ours.steadyMs / 1000) / 1e9;
    std::printf("  decoder step    first %8.1f ms  steady %8.2f ms  %.0f MB fp16 weights at %.1f GB/s = %3.0f %% of "
                "read bandwidth %.1f GB/s | PyTorch %.2f ms: ours %.2fx faster\n",
                ours.firstMs, ours.steadyMs, static_cast<double>(weightBytes) / 1e6, effective, 100 * effective / bandwidth,
                bandwidth, torch.steadyMs, torch.steadyMs / ours.steadyMs);
    std::printf("  decoder step    float32 states %8.2f ms  half states %8.2f ms: %.2fx faster (half states %s by default) | "
                "greedy, half against float32: %s\n",
                halfStates.float32Ms, halfStates.halfMs, halfStates.float32Ms / halfStates.halfMs,
                halfPrecisionCaches() ? "on" : "off", halfStates.agreement.describe().c_str());
    const double readBytes = static_cast<double>(weightBytes) + decoderCacheBytes(halfPrecisionCaches());
    const double withCaches = readBytes / (ours.steadyMs / 1000) / 1e9;
    std::printf("  decoder step    with its caches it reads %.0f MB at %.1f GB/s = %3.0f %% of read bandwidth\n",
                readBytes / 1e6, withCaches, 100 * withCaches / bandwidth);
    const auto large = encoders.find("large-v3-turbo");
    if (large != encoders.end()) {
        // An hour: 120 windows, about 100 decoder steps each.
        const double seconds = 120 * (large->second.ours.steadyMs + 100 * ours.steadyMs) / 1000;
        std::printf("  an hour of audio at large-v3-turbo shapes: %.0f s, real-time factor %.3f (PyTorch %.3f)\n", seconds,
                    seconds / 3600, 120 * (large->second.torch.steadyMs + 100 * torch.steadyMs) / 1000 / 3600);
        bench::printHourOfAudio("Whisper large-v3-turbo shapes, 120 windows of 100 steps", seconds, options.threads);
    }
    return 0;
}
