#include "tests/TidewaterAudio/Diarizer/Core/DiarizerModelBundles.hpp"

#include <string>

#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace diarizertests {

void writeDiarizerBundles(const std::filesystem::path& folder) {
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/Diarizer/Core/diarizer_models.py";
    audiotests::run("/usr/bin/python3 '" + script + "' '" + folder.string() + "'");
}

}  // namespace diarizertests
