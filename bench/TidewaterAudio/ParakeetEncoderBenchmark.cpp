// Times the encoder of a Parakeet-0.6B-shaped program (24 FastConformer-style
// layers of width 1024, random fp16 weights) on one 15-second chunk. The
// bundle is generated here and removed afterwards.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "Platform/CoreML/MLModel.hpp"

namespace {

using namespace platform::coreml;

std::filesystem::path makeEncoder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillary-parakeet-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/bench/TidewaterAudio/parakeet_encoder.py";
    const std::string command = fmt::format("/usr/bin/python3 '{}' '{}/Encoder.mlmodelc'", script, pattern);
    if (std::system(command.c_str()) != 0) std::abort();
    return std::filesystem::path(pattern);
}

void parakeetEncoderChunk(benchmark::State& state) {
    const std::filesystem::path folder = makeEncoder();
    {
        const MLModel model(folder / "Encoder.mlmodelc");
        MLMultiArray mel({1, 128, 1501}, MLMultiArrayDataType::float32);
        for (std::int64_t i = 0; i < mel.count(); ++i) mel.setValue(i, std::sin(0.01 * static_cast<double>(i)));
        const MLDictionaryFeatureProvider input({{"mel", mel}});
        double chunk = 0;
        for (auto _ : state) {
            // Another chunk each time: the executor reuses what an identical input gave.
            mel.setValue(0, ++chunk);
            benchmark::DoNotOptimize(model.prediction(input));
        }
        // A chunk carries 12.88 s of new audio (stride 206080 samples).
        state.counters["chunks_per_hour"] = 3600.0 / 12.88;
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(parakeetEncoderChunk)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
