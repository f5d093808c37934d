// One 30-second window of the Qwen3 recognizer at the 0.6B shape: the log-mel
// front end, the 18-layer audio encoder (896 wide, float32), the prefill of
// the prompt around its 390 audio rows and 100 generated tokens through the
// 28-layer 4-bit decoder with its tied 151936-word head. The weights are
// random, made here at start-up. Prints each stage and the real-time factor,
// and what one hour of audio (120 windows) costs, next to the machine's own
// OpenBLAS rate on the encoder's products in the same run (a shared machine's
// figures mean something only as ratios).
//
//   Qwen3ASRBench [--threads N] [--steps N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Platform/MLX/MLX.hpp"
#include "Qwen3ASR/Model/ASRModelSize.hpp"
#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"
#include "Qwen3ASR/Model/Qwen3TokenDecoding.hpp"
#include "bench/Support/MachineRates.hpp"

using namespace platform::mlx;
using namespace qwen3asr;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Packed words at random, small float parameters in their own type.
void randomize(mlxcommon::Module& module, std::mt19937& random) {
    WeightMap update;
    for (const auto& [path, array] : module.parameters()) {
        if (array.dtype() == Dtype::uint32) {
            std::vector<std::uint32_t> words(static_cast<std::size_t>(array.size()));
            for (auto& w : words) w = random();
            update.emplace(path, MLXArray(words, array.shape()));
        } else if (path.ends_with("scales")) {
            update.emplace(path, random::uniform(0.0002, 0.0008, array.shape()).astype(array.dtype()));
        } else if (path.ends_with("biases")) {
            update.emplace(path, full(array.shape(), -0.004).astype(array.dtype()));
        } else {
            update.emplace(path, random::uniform(-0.05, 0.05, array.shape()).astype(array.dtype()));
        }
    }
    module.update(update);
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 8, steps = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--threads") threads = std::atoi(argv[i + 1]);
        if (option == "--steps") steps = std::atoi(argv[i + 1]);
    }
    setenv("QUILLARY_THREADS", std::to_string(threads).c_str(), 1);
    std::printf("CPU %s, %d threads\n", bench::cpuModel().c_str(), threads);

    std::mt19937 random(7);
    random::seed(7);
    Qwen3ASRModel model(ASRModelSizes::audioConfig(ASRModelSize::small), ASRModelSizes::textConfig(ASRModelSize::small, 4));
    randomize(model.audioEncoder(), random);
    auto decoder = std::make_shared<QuantizedTextModel>(model.textConfig());
    randomize(*decoder, random);

    std::vector<float> audio(16000 * 30);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (float& s : audio) s = noise(random);

    auto start = Clock::now();
    MLXArray features = expandDims(model.featureExtractor().extractFeatures(audio), 0);
    const double melSeconds = secondsSince(start);
    start = Clock::now();
    MLXArray audioEmbeds = expandDims(model.audioEncoder()(features), 0);
    const double encoderSeconds = secondsSince(start);

    const std::vector<std::int32_t> prompt = model.buildPrompt(audioEmbeds.dim(1), std::nullopt, std::nullopt);
    const auto length = static_cast<std::int64_t>(prompt.size());
    start = Clock::now();
    MLXArray embeds = decoder->embeddings(MLXArray(prompt, {1, length}));
    const std::int64_t first = 9;  // the audio rows follow the system turn and the user turn's opening
    MLXArray inputs = concatenate({sliceAxis(embeds, 1, 0, first), audioEmbeds, sliceAxis(embeds, 1, first + audioEmbeds.dim(1), length)}, 1);
    auto [hidden, cache] = decoder->decode(inputs, std::nullopt, std::nullopt);
    MLXArray logits = decoder->logits(sliceAxis(hidden, 1, length - 1, length));
    const double prefillSeconds = secondsSince(start);

    start = Clock::now();
    KVCache stepCache = cache;
    std::int32_t token = Qwen3TokenDecoding::pickNextToken(logits, {}, Qwen3DecodingOptions{});
    for (int i = 0; i < steps; ++i)
        token = Qwen3TokenDecoding::pickNextToken(Qwen3TokenDecoding::step(*decoder, token, stepCache), {}, Qwen3DecodingOptions{});
    const double stepSeconds = secondsSince(start) / steps;

    const double window = melSeconds + encoderSeconds + prefillSeconds + steps * stepSeconds;
    std::printf("log-mel (30 s)           %8.3f s\n", melSeconds);
    std::printf("audio encoder (%lld rows) %8.3f s\n", static_cast<long long>(audioEmbeds.dim(1)), encoderSeconds);
    std::printf("prefill (%lld positions)  %8.3f s\n", static_cast<long long>(length), prefillSeconds);
    std::printf("decoder step             %8.1f ms (%d steps)\n", stepSeconds * 1000.0, steps);
    std::printf("one 30 s window          %8.3f s, real-time factor %.3f\n", window, window / 30.0);
    std::printf("one hour (120 windows)   %8.1f min\n", window * 120.0 / 60.0);
    // The encoder's products: 18 layers of 390 rows through 896² ×4 and 896 × 3584 ×2.
    const double rate = bench::sgemmRate({{390, 896, 896, 4 * 18}, {390, 3584, 896, 18}, {390, 896, 3584, 18}}, threads);
    std::printf("OpenBLAS sgemm here      %8.1f GFLOP/s at %d threads\n", rate, threads);
    return 0;
}
