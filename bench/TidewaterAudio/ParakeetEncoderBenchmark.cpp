// The encoder of a Parakeet-0.6B-shaped program (a stride-8 convolution stem,
// 24 FastConformer-style layers of width 1024) on one 15-second chunk through
// the Core ML executor, against the machine's sgemm rate at the encoder's
// product sizes and against the same network with the same weights in
// PyTorch's CPU float32, all measured in this run, with the model's resident
// memory against 1.5 times its fp16 weights plus the chunk's working set.
//
//   ParakeetEncoderBench [--threads N] [--repeats N] [--skip-torch]
//
// Weights are random fp16, written at start by parakeet_encoder.py.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/CoreML/MLModel.hpp"
#include "bench/Support/HourOfAudio.hpp"
#include "bench/Support/MachineRates.hpp"
#include "bench/Support/PredictionTiming.hpp"
#include "bench/Support/ResidentMemory.hpp"

namespace {

using namespace platform::coreml;
using Clock = std::chrono::steady_clock;

const std::string kScript = std::string(QUILLARY_SOURCE_DIR) + "/bench/TidewaterAudio/parakeet_encoder.py";
constexpr double kWidth = 1024, kHeads = 8, kLayers = 24, kFrames = 188, kMels = 128, kSamples = 1501;
// A chunk carries 12.88 s of new audio (a stride of 206080 samples).
constexpr double kChunkSeconds = 12.88;

struct Options {
    int threads = 8;
    int repeats = 5;
    bool torch = true;
};

// The multiply-adds of parakeet_encoder.py's program, two FLOPs each; the
// element-wise operations are left out.
double encoderFlops() {
    const double w = kWidth, f = kFrames;
    const double stem = 256 * 751 * kMels * 3 + 256 * 376 * 3 + 256 * 376 * 256 + 256 * 188 * 3 + 256 * 188 * 256 +
                        f * w * 256;
    // Two half feed-forwards (w → 4w → w), q, k, v, out and the convolution
    // module's two products (w → 2w, w → w), the scores and their use, the depthwise kernel of 9.
    const double layer = 2 * 8 * f * w * w + 4 * f * w * w + 3 * f * w * w + 2 * f * f * w + f * w * 9;
    return 2 * (stem + kLayers * layer);
}

// The products one layer makes, at its sizes.
std::vector<bench::GemmShape> encoderProducts() {
    const auto f = static_cast<std::int64_t>(kFrames), w = static_cast<std::int64_t>(kWidth);
    const auto heads = static_cast<std::int64_t>(kHeads), head = w / heads;
    return {{f, 4 * w, w, 2}, {f, w, 4 * w, 2}, {f, w, w, 5}, {f, 2 * w, w, 1}, {f, f, head, heads}, {f, head, f, heads}};
}

// The chunk's working set: the float32 tensors a layer holds at its widest
// point, a half feed-forward (the residual stream, its norm, the 4 × wide
// product and its silu) with the attention's scores and their softmax, and
// the chunk's input and output.
double chunkWindowBytes() {
    const double f = kFrames, w = kWidth;
    return 4 * (kMels * kSamples + 2 * f * w + 2 * f * 4 * w + 2 * kHeads * f * f + f * w);
}

bench::Timing torchTiming(const Options& options) {
    std::istringstream output(bench::commandOutput(
        fmt::format("/usr/bin/python3 '{}' torch {} {}", kScript, options.threads, std::max(1, options.repeats / 2))));
    bench::Timing timing;
    output >> timing.firstMs >> timing.steadyMs;
    return timing;
}

// First call and the median of the warm calls of one chunk.
bench::Timing encoderTiming(const Options& options) {
    const std::filesystem::path root = bench::temporaryFolder("quillary-parakeet");
    const std::filesystem::path folder = root / "Encoder.mlmodelc";
    bench::commandOutput(fmt::format("/usr/bin/python3 '{}' '{}'", kScript, folder.string()));
    bench::Timing timing;
    {
        bench::ModelMemory memory;
        const auto loadStart = Clock::now();
        const MLModel model(folder);
        memory.loaded();
        std::printf("  %-15s loaded in %.0f ms\n", "encoder", bench::msSince(loadStart));
        MLMultiArray mel = bench::sineArray({1, static_cast<std::int64_t>(kMels), static_cast<std::int64_t>(kSamples)});
        timing = bench::predictionTiming(model, MLDictionaryFeatureProvider({{"mel", mel}}), mel, options.repeats);
        memory.print("encoder", static_cast<double>(std::filesystem::file_size(folder / "weights" / "weight.bin")),
                     chunkWindowBytes());
    }
    std::filesystem::remove_all(root);
    return timing;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--threads" && i + 1 < argc) options.threads = std::atoi(argv[++i]);
        else if (argument == "--repeats" && i + 1 < argc) options.repeats = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--skip-torch") options.torch = false;
        else {
            std::fprintf(stderr, "usage: ParakeetEncoderBench [--threads N] [--repeats N] [--skip-torch]\n");
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // Before anything starts the shared pool.
    setenv("QUILLARY_THREADS", std::to_string(options.threads).c_str(), 1);
    std::printf("CPU %s, %d threads\n", bench::cpuModel().c_str(), options.threads);
    std::fflush(stdout);
    const bench::Timing ours = encoderTiming(options);
    const bench::Timing torch = options.torch ? torchTiming(options) : bench::Timing{};
    const double rate = bench::sgemmRate(encoderProducts(), options.threads);
    const double achieved = encoderFlops() / (ours.steadyMs / 1000) / 1e9;
    std::printf("  %-15s first %7.0f ms  steady %7.1f ms  %.1f GFLOP a chunk at %6.1f GFLOP/s = %3.0f %% of sgemm "
                "%6.1f GFLOP/s\n",
                "encoder", ours.firstMs, ours.steadyMs, encoderFlops() / 1e9, achieved, 100 * achieved / rate, rate);
    const double chunks = 3600 / kChunkSeconds;
    const double hour = chunks * ours.steadyMs / 1000;
    if (options.torch) {
        std::printf("  %-15s first %7.0f ms  steady %7.1f ms: ours %.2fx faster\n", "PyTorch", torch.firstMs,
                    torch.steadyMs, torch.steadyMs / ours.steadyMs);
    }
    std::printf("  an hour of audio (%.0f chunks): encoder %.0f s, real-time factor %.4f", chunks, hour, hour / 3600);
    if (options.torch) std::printf(" (PyTorch %.4f)", chunks * torch.steadyMs / 1000 / 3600);
    std::printf("\n");
    bench::printHourOfAudio("Parakeet-0.6B, encoder only", hour, options.threads);
    return 0;
}
