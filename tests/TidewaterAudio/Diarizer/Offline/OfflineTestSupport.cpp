#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"

#include <cmath>

#include <fmt/format.h>

#include "TidewaterAudio/ModelNames.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace offlinetests {
namespace {

namespace fs = std::filesystem;

std::string script(const std::string& name) {
    return std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/Diarizer/Offline/" + name;
}

}  // namespace

const fs::path& modelSet() {
    static const testsupport::TempDir folder;
    static const bool written = [] {
        audiotests::run(fmt::format("/usr/bin/python3 '{}' '{}'", script("offline_models.py"), folder.path().string()));
        return true;
    }();
    (void)written;
    return folder.path();
}

tidewater::OfflineDiarizerModels loadModelSet() {
    const fs::path& folder = modelSet();
    const auto load = [&](const char* name) { return platform::coreml::MLModel::load(folder / name); };
    tidewater::OfflineDiarizerModels models;
    models.segmentationModel = load("Segmentation.mlmodelc");
    models.fbankModel = load("FBank.mlmodelc");
    models.embeddingModel = load("Embedding.mlmodelc");
    models.pldaRhoModel = load("PldaRho.mlmodelc");
    models.pldaPsi = tidewater::OfflineDiarizerModels::loadPLDAPsi(folder);
    return models;
}

void copyModelSet(const fs::path& folder) {
    fs::create_directories(folder);
    for (const std::string& name : tidewater::ModelNames::OfflineDiarizer::requiredModels()) {
        fs::copy(modelSet() / name, folder / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

nlohmann::json numpyReference(const std::string& mode, const nlohmann::json& input) {
    const testsupport::TempDir scratch;
    testsupport::writeFile(scratch / "input.json", input.dump());
    const std::string models = mode == "plda" ? "'" + modelSet().string() + "' " : "";
    audiotests::run(fmt::format("/usr/bin/python3 '{}' {} {}'{}' '{}'", script("offline_reference.py"), mode, models,
                                (scratch / "input.json").string(), (scratch / "output.json").string()));
    return nlohmann::json::parse(testsupport::readFile(scratch / "output.json"));
}

std::vector<float> tone(double seconds, double amplitude, double frequency) {
    const auto count = static_cast<std::size_t>(seconds * 16000);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * double(i) / 16000.0));
    }
    return samples;
}

std::vector<float> silence(double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * 16000), 0.0f); }

void append(std::vector<float>& audio, const std::vector<float>& part) { audio.insert(audio.end(), part.begin(), part.end()); }

}  // namespace offlinetests
