// The whole Whisper transcribe task on 60 seconds of audio: mel, encoder and
// the token loop with its filters, sampler and key-value cache, through the
// Core ML executor, for the tiny and large-v3-turbo shapes (the default
// model). Bundles with random weights are written at start by the tests'
// generator; the quality checks are off so every window decodes once, up to
// 100 positions as a real window of speech does. QUILLARY_OP_PROFILE=1 adds
// the time per operation type.
//
//   WhisperTranscribeBench [--threads N] [--tokens N] [--seconds S] [--bundles FOLDER] [--float32-caches] [SIZE...]
//
// --float32-caches loads the decoder with half-precision caches off, so its
// fp16 cache inputs are widened to float32 and blended as copies each step.
// Each size ends with the decoder alone with half-precision caches against
// float32 ones over one window of random encoder output: the time a step in
// alternating rounds, and the greedy check.
// --bundles keeps the written bundles in FOLDER/SIZE and uses them again on
// the next run (the large ones take minutes to write).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Susurrant/Core/AudioEncoder.hpp"
#include "Susurrant/Core/FeatureExtractor.hpp"
#include "Susurrant/Core/Text/SegmentSeeker.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "Susurrant/Core/TranscribeTask.hpp"
#include "Susurrant/Utilities/ModelUtilities.hpp"
#include "Platform/CoreML/HalfPrecisionCaches.hpp"
#include "Platform/CoreML/MIL/OpProfile.hpp"
#include "bench/Support/MachineRates.hpp"
#include "bench/Support/OpProfileReport.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/GreedyTextDecoding.hpp"
#include "tests/TestSupport/GreedyAgreement.hpp"

namespace {

using namespace susurrant;
using Clock = std::chrono::steady_clock;

const std::string kGenerator = std::string(QUILLARY_SOURCE_DIR) + "/tests/Susurrant/Models/whisper_bundles.py";

struct Options {
    int threads = 8;
    std::int64_t tokens = 100;
    double seconds = 60;
    std::vector<std::string> sizes;
    std::filesystem::path bundles;  // kept between runs when given
    bool float32Caches = false;
};

// A tone that wanders in pitch under noise: content does not matter to
// random weights, only the amount of audio does.
std::vector<float> audio(double seconds) {
    std::mt19937 generator(7);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 16000;
        samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * (200 + 50 * std::sin(t)) * t)) + noise(generator);
    }
    return samples;
}

struct Stages {
    std::shared_ptr<FeatureExtractor> mel = std::make_shared<FeatureExtractor>();
    std::shared_ptr<AudioEncoder> encoder = std::make_shared<AudioEncoder>();
    std::shared_ptr<TextDecoder> decoder = std::make_shared<TextDecoder>();
    std::shared_ptr<const WhisperTokenizer> tokenizer;
};

Stages load(const std::filesystem::path& folder) {
    Stages stages;
    using platform::coreml::MLComputeUnits;
    stages.mel->loadModel(folder / "MelSpectrogram.mlmodelc", MLComputeUnits::cpuOnly, false);
    stages.encoder->loadModel(folder / "AudioEncoder.mlmodelc", MLComputeUnits::cpuOnly, false);
    stages.decoder->loadModel(folder / "TextDecoder.mlmodelc", MLComputeUnits::cpuOnly, false);
    susurrant::testing::writeEnglishWhisperTokenizer(folder / "tokenizer");
    stages.tokenizer = ModelUtilities::loadTokenizer(ModelVariant::tinyEn, std::nullopt, {folder / "tokenizer"});
    stages.decoder->tokenizer = stages.tokenizer;
    return stages;
}

struct CacheComparison {
    testsupport::GreedyAgreement agreement;
    double float32Ms = 0, halfMs = 0;  // medians a step
};

// The decoder of `folder` with half-precision caches off and on: 100 greedy
// steps over the same random encoder output, in alternating rounds so both
// see the same machine.
CacheComparison compareCaches(const std::filesystem::path& folder) {
    using namespace platform::coreml;
    const bool setting = halfPrecisionCaches();
    TextDecoder decoders[2];
    for (int on = 0; on < 2; ++on) {
        setHalfPrecisionCaches(on == 1);
        decoders[on].loadModel(folder / "TextDecoder.mlmodelc", MLComputeUnits::cpuOnly, false);
    }
    setHalfPrecisionCaches(setting);
    const std::int64_t width = decoders[0].embedSize().value_or(0);
    const std::int64_t frames = decoders[0].windowSize().value_or(0);
    MLMultiArray embeds({1, width, 1, frames}, MLMultiArrayDataType::float32);
    std::mt19937 generator(11);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    auto* values = static_cast<float*>(embeds.dataPointer());
    for (std::int64_t i = 0; i < embeds.count(); ++i) values[i] = normal(generator);
    constexpr std::int32_t startOfTranscript = 50257;
    constexpr int steps = 100;
    testsupport::GreedyRun runs[2];
    std::vector<double> stepMs[2];
    for (int round = 0; round < 3; ++round) {
        for (int on = 0; on < 2; ++on) {
            const auto start = Clock::now();
            runs[on] = susurrant::testing::greedyTextDecoding(decoders[on], embeds, startOfTranscript, steps);
            stepMs[on].push_back(1000 * bench::secondsSince(start) / steps);
        }
    }
    return {testsupport::compareGreedy(runs[0], runs[1]), bench::median(stepMs[0]), bench::median(stepMs[1])};
}

DecodingOptions benchOptions(std::int64_t tokens) {
    DecodingOptions options;
    options.sampleLength = tokens;
    options.temperatureFallbackCount = 0;
    options.firstTokenLogProbThreshold.reset();
    options.logProbThreshold.reset();
    options.compressionRatioThreshold.reset();
    options.noSpeechThreshold.reset();
    return options;
}

void runSize(const std::string& size, const Options& options) {
    const bool kept = !options.bundles.empty();
    const std::filesystem::path folder = (kept ? options.bundles : bench::temporaryFolder("quillary-transcribe")) / size;
    const auto writeStart = Clock::now();
    if (!kept || !std::filesystem::exists(folder / "TextDecoder.mlmodelc")) {
        bench::commandOutput(fmt::format("/usr/bin/python3 '{}' '{}' {} --no-reference", kGenerator, folder.string(), size));
    }
    const double writing = bench::secondsSince(writeStart);
    const auto loadStart = Clock::now();
    Stages stages = load(folder);
    const double loading = bench::secondsSince(loadStart);

    auto task = [&] {
        return TranscribeTask(TranscriptionTimings{}, nullptr, nullptr, stages.encoder, stages.mel,
                              std::make_shared<SegmentSeeker>(), stages.decoder, stages.tokenizer);
    };
    // One short window first, so the measured run finds the weights mapped.
    task().run(audio(1.0), benchOptions(4));
    const std::vector<float> samples = audio(options.seconds);
    TranscribeTask measured = task();
    platform::coreml::OpProfile::reset();
    const auto start = Clock::now();
    auto result = measured.run(samples, benchOptions(options.tokens));
    const double total = bench::secondsSince(start);
    const TranscriptionTimings t = result->timings();

    const double rtf = total / options.seconds;
    std::printf("%s: %.0f s of audio in %.1f s, %.0f windows, %.0f decoder steps (%.1f per window)\n", size.c_str(),
                options.seconds, total, t.totalEncodingRuns, t.totalDecodingLoops,
                t.totalDecodingLoops / std::max(1.0, t.totalEncodingRuns));
    std::printf("  mel %.2f s, encoder %.2f s, decoder predictions %.2f s (%.1f ms a step), filters %.2f s, "
                "sampling %.2f s, cache %.2f s\n",
                t.logmels, t.encoding, t.decodingPredictions, 1000 * t.decodingPredictions / std::max(1.0, t.totalDecodingLoops),
                t.decodingFiltering, t.decodingSampling, t.decodingKvCaching);
    std::printf("  real-time factor %.3f: one hour of audio in %.1f min at %d threads "
                "(bundles written in %.0f s, loaded in %.1f s)\n",
                rtf, rtf * 60, options.threads, writing, loading);
    bench::printOpProfile("the whole task, every model", 1);
    const CacheComparison caches = compareCaches(folder);
    std::printf("  decoder alone, alternating rounds: %.1f ms a step with half-precision caches, %.1f ms with float32 "
                "ones (%.2fx)\n",
                caches.halfMs, caches.float32Ms, caches.float32Ms / caches.halfMs);
    std::printf("  greedy check, half-precision against float32 caches: %s\n", caches.agreement.describe().c_str());
    if (!kept) std::filesystem::remove_all(folder.parent_path());
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--threads" && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
        } else if (argument == "--tokens" && i + 1 < argc) {
            options.tokens = std::atoll(argv[++i]);
        } else if (argument == "--seconds" && i + 1 < argc) {
            options.seconds = std::atof(argv[++i]);
        } else if (argument == "--bundles" && i + 1 < argc) {
            options.bundles = argv[++i];
        } else if (argument == "--float32-caches") {
            options.float32Caches = true;
        } else {
            options.sizes.push_back(argument);
        }
    }
    if (options.sizes.empty()) options.sizes = {"tiny", "large-v3-turbo"};
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    setenv("QUILLARY_THREADS", std::to_string(options.threads).c_str(), 1);
    if (options.float32Caches) platform::coreml::setHalfPrecisionCaches(false);
    std::printf("Whisper transcribe task, CPU %s, %d threads, up to %lld decoder positions a window, %s caches\n",
                bench::cpuModel().c_str(), options.threads, static_cast<long long>(options.tokens),
                platform::coreml::halfPrecisionCaches() ? "half-precision" : "float32");
    for (const auto& size : options.sizes) runSize(size, options);
    return 0;
}
