#include "tests/QuillaryParakeet/ParakeetTestSupport.hpp"

#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "Platform/AVAudio/PCM16WAV.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace parakeettests {

namespace fs = std::filesystem;
using tidewater::AsrModelVersion;
using tidewater::ParakeetEncoderPrecision;

const tidewater::AsrModels& installedModels() {
    static const tidewater::AsrModels models = [] {
        // The cache is complete, so nothing may reach for the hub.
        tidewater::ModelHub::setOfflineMode(true);
        const fs::path folder = tidewater::AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
        const std::string script =
            std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/ASR/Parakeet/parakeet_models.py";
        audiotests::run(fmt::format("/usr/bin/python3 '{}' '{}' >/dev/null", script, folder.string()));
        return tidewater::AsrModels::load(folder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    }();
    return models;
}

fs::path writeWAV(const fs::path& path, const std::vector<float>& samples) {
    const auto bytes = platform::avaudio::pcm16WAVBytes(samples, 1, 16000);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::vector<float> tone(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * static_cast<float>(std::sin(0.01 * double(i)) + std::sin(0.0037 * double(i)));
    }
    return samples;
}

}  // namespace parakeettests
