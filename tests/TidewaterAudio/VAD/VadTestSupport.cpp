#include "tests/TidewaterAudio/VAD/VadTestSupport.hpp"

#include <fmt/format.h>

#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace vadtests {

std::filesystem::path writeBundle(const std::filesystem::path& folder, const std::string& outputNames) {
    std::filesystem::create_directories(folder);
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/VAD/vad_model.py";
    audiotests::run(fmt::format("/usr/bin/python3 '{}' '{}' '{}'", script, folder.string(), outputNames));
    return folder / "silero-vad-unified-256ms-v6.2.1.mlmodelc";
}

std::vector<float> chunksScoring(const std::vector<float>& probabilities) {
    std::vector<float> samples;
    for (float p : probabilities) samples.insert(samples.end(), 4096, p);
    return samples;
}

}  // namespace vadtests
