// One 30-second window of the Qwen3 recognizer at the 0.6B shape: the log-mel
// front end, the 18-layer audio encoder (896 wide, float32), the prefill of
// the prompt around its 390 audio rows and 100 generated tokens through the
// 28-layer 4-bit decoder with its tied 151936-word head. The weights are
// random, written at start-up by a child process into safetensors files that
// the model then loads, mapped, as it loads its real files (the child's memory
// is not ours). Prints each stage, the model's resident memory, the real-time factor,
// and what one hour of audio (120 windows) costs, next to the machine's own
// OpenBLAS rate on the encoder's products in the same run (a shared machine's
// figures mean something only as ratios).
//
//   Qwen3ASRBench [--threads N] [--steps N]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Platform/MLX/MLX.hpp"
#include "Qwen3ASR/Model/ASRModelSize.hpp"
#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"
#include "Qwen3ASR/Model/Qwen3TokenDecoding.hpp"
#include "bench/Support/HourOfAudio.hpp"
#include "bench/Support/MachineRates.hpp"
#include "bench/Support/ResidentMemory.hpp"

using namespace platform::mlx;
using namespace qwen3asr;

namespace {

using Clock = std::chrono::steady_clock;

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

// In a child process, so that making the weights leaves nothing in ours: the
// encoder's and the decoder's random weights, by their parameter paths.
void writeWeights(const std::filesystem::path& folder) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::mt19937 random(7);
        random::seed(7);
        Qwen3AudioEncoder encoder(ASRModelSizes::audioConfig(ASRModelSize::small));
        randomize(encoder, random);
        saveSafetensors(folder / "encoder.safetensors", encoder.parameters());
        QuantizedTextModel decoder(ASRModelSizes::textConfig(ASRModelSize::small, 4));
        randomize(decoder, random);
        saveSafetensors(folder / "decoder.safetensors", decoder.parameters());
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "writing the random weights into %s failed\n", folder.c_str());
        std::exit(1);
    }
}

// Parameters, not bytes: a packed word holds 32 / bits weights, and the
// quantization's scales and biases are no parameters of their own.
double parameterCount(const mlxcommon::Module& module, int bits) {
    double count = 0;
    for (const auto& [path, array] : module.parameters()) {
        if (array.dtype() == Dtype::uint32) count += static_cast<double>(array.size()) * 32 / bits;
        else if (!path.ends_with("scales") && !path.ends_with("biases")) count += static_cast<double>(array.size());
    }
    return count;
}

// One window's working set, the larger of its two stages in float32: the
// stem's first convolution over the window's chunks of 100 mel frames, its
// output and that output's gelu; or the decoder's key-value cache at its final
// length with the prefill's widest products (gate and up over the prompt) and
// the logits.
double windowBytes(const Qwen3AudioEncoderConfig& audio, const TextDecoderConfig& text, std::int64_t prompt, int steps) {
    const double chunks = 3000.0 / (2 * static_cast<double>(audio.nWindow));
    const double stem = 2 * chunks * 64 * static_cast<double>(audio.nWindow) * static_cast<double>(audio.downsampleHiddenSize);
    const double positions = static_cast<double>(prompt + steps);
    const double cache = 2 * static_cast<double>(text.numLayers * text.numKVHeads * text.headDim) * positions;
    const double prefill = 2 * static_cast<double>(prompt * text.intermediateSize);
    return 4 * std::max(stem, cache + prefill + static_cast<double>(text.vocabSize));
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

    const std::filesystem::path folder = bench::temporaryFolder("quillary-qwen3asr");
    writeWeights(folder);
    std::mt19937 random(7);
    random::seed(7);
    bench::ModelMemory memory;
    Qwen3ASRModel model(ASRModelSizes::audioConfig(ASRModelSize::small), ASRModelSizes::textConfig(ASRModelSize::small, 4));
    model.audioEncoder().update(loadSafetensors(folder / "encoder.safetensors"));
    auto decoder = std::make_shared<QuantizedTextModel>(model.textConfig());
    decoder->update(loadSafetensors(folder / "decoder.safetensors"));
    memory.loaded();
    const int bits = static_cast<int>(model.textConfig().bits);
    const double parameters =
        parameterCount(model.audioEncoder(), bits) + parameterCount(*decoder, bits);

    std::vector<float> audio(16000 * 30);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (float& s : audio) s = noise(random);

    auto start = Clock::now();
    MLXArray features = expandDims(model.featureExtractor().extractFeatures(audio), 0);
    const double melSeconds = bench::secondsSince(start);
    start = Clock::now();
    MLXArray audioEmbeds = expandDims(model.audioEncoder()(features), 0);
    const double encoderSeconds = bench::secondsSince(start);

    const std::vector<std::int32_t> prompt = model.buildPrompt(audioEmbeds.dim(1), std::nullopt, std::nullopt);
    const auto length = static_cast<std::int64_t>(prompt.size());
    start = Clock::now();
    MLXArray embeds = decoder->embeddings(MLXArray(prompt, {1, length}));
    const std::int64_t first = 9;  // the audio rows follow the system turn and the user turn's opening
    MLXArray inputs = concatenate({sliceAxis(embeds, 1, 0, first), audioEmbeds, sliceAxis(embeds, 1, first + audioEmbeds.dim(1), length)}, 1);
    auto [hidden, cache] = decoder->decode(inputs, std::nullopt, std::nullopt);
    MLXArray logits = decoder->logits(sliceAxis(hidden, 1, length - 1, length));
    const double prefillSeconds = bench::secondsSince(start);

    start = Clock::now();
    KVCache stepCache = cache;
    std::int32_t token = Qwen3TokenDecoding::pickNextToken(logits, {}, Qwen3DecodingOptions{});
    for (int i = 0; i < steps; ++i)
        token = Qwen3TokenDecoding::pickNextToken(Qwen3TokenDecoding::step(*decoder, token, stepCache), {}, Qwen3DecodingOptions{});
    const double stepSeconds = bench::secondsSince(start) / steps;

    memory.print("Qwen3-ASR-0.6B", 2 * parameters, windowBytes(model.audioEncoder().config(), model.textConfig(), length, steps));
    std::filesystem::remove_all(folder);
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
    bench::printHourOfAudio("Qwen3-ASR-0.6B, 4-bit", window * 120.0, threads);
    return 0;
}
