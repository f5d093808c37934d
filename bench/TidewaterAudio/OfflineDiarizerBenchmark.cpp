// Diarizes a recording (one hour unless --minutes says otherwise) with the
// offline diarizer over full-size-shaped random-weight programs: a
// pyannote-shaped segmentation network, a 998 x 80 filter bank and a
// ResNet-style embedding network. The bundles are generated here and
// removed afterwards; the labels are meaningless, only the time counts.
//
//   OfflineDiarizerBench [--minutes N] [--threads N]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <fmt/format.h>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"

namespace {

namespace fs = std::filesystem;

fs::path makeModels() {
    std::string pattern = (fs::temp_directory_path() / "quillary-diarizer-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/bench/TidewaterAudio/offline_diarizer_models.py";
    if (std::system(fmt::format("/usr/bin/python3 '{}' '{}'", script, pattern).c_str()) != 0) std::abort();
    return fs::path(pattern);
}

tidewater::OfflineDiarizerModels load(const fs::path& folder) {
    const auto model = [&](const char* name) { return platform::coreml::MLModel::load(folder / name); };
    tidewater::OfflineDiarizerModels models;
    models.segmentationModel = model("Segmentation.mlmodelc");
    models.fbankModel = model("FBank.mlmodelc");
    models.embeddingModel = model("Embedding.mlmodelc");
    models.pldaRhoModel = model("PldaRho.mlmodelc");
    models.pldaPsi = tidewater::OfflineDiarizerModels::loadPLDAPsi(folder);
    return models;
}

// Noise bursts of changing loudness, with pauses, as a stand-in for talk.
std::vector<float> recording(double minutes) {
    std::mt19937 generator(5);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> samples(static_cast<std::size_t>(minutes * 60 * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000;
        const double envelope = std::fmod(t, 7.0) < 5.5 ? 0.1 + 0.05 * std::sin(t / 3) : 0.0;
        samples[i] = static_cast<float>(envelope) * noise(generator);
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 60;
    int threads = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--minutes") minutes = std::atof(argv[i + 1]);
        if (option == "--threads") threads = std::atoi(argv[i + 1]);
    }
    setenv("QUILLARY_THREADS", std::to_string(threads).c_str(), 1);
    const fs::path folder = makeModels();
    {
        tidewater::OfflineDiarizerConfig config;
        config.exposeChunkEmbeddings = true;
        tidewater::OfflineDiarizerManager manager(config);
        manager.initialize(load(folder));
        const std::vector<float> audio = recording(minutes);
        const auto started = std::chrono::steady_clock::now();
        const tidewater::DiarizationResult result = manager.process(audio);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto& timings = *result.timings;
        std::printf("%.1f minutes of audio, %d threads: %.1f s (%.1f s per hour of audio)\n", minutes, threads, seconds,
                    seconds * 60 / minutes);
        std::printf("segmentation %.1f s, %zu embeddings %.1f s (side by side), clustering %.2f s, other %.2f s; "
                    "%zu turns\n",
                    timings.segmentationSeconds, result.chunkEmbeddings->size(), timings.embeddingExtractionSeconds,
                    timings.speakerClusteringSeconds, timings.postProcessingSeconds, result.segments.size());
    }
    fs::remove_all(folder);
    return 0;
}
