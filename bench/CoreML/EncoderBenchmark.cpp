// Times one prediction of a Whisper-encoder-shaped program (two convolutions,
// 4 layers of width 384 with 6 heads over 1500 frames, fp16 weights), made
// with random weights by the test generator.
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
    std::string pattern = (std::filesystem::temp_directory_path() / "quillary-encoder-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/Platform/CoreML/mil_cases.py";
    const std::string command = fmt::format("/usr/bin/python3 '{}' '{}' encoder", script, pattern);
    if (std::system(command.c_str()) != 0) std::abort();
    return std::filesystem::path(pattern);
}

void encoderPrediction(benchmark::State& state) {
    const std::filesystem::path folder = makeEncoder();
    const MLModel model(folder / "encoder");
    MLMultiArray mel({1, 80, 3000}, MLMultiArrayDataType::float32);
    for (std::int64_t i = 0; i < mel.count(); ++i) mel.setValue(i, std::sin(0.01 * static_cast<double>(i)));
    const MLDictionaryFeatureProvider input({{"melspectrogram_features", mel}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.prediction(input));
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(encoderPrediction)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
