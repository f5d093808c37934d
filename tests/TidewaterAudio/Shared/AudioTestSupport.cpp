#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace audiotests {

std::filesystem::path librivoxReading() {
    return "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav";
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::vector<float> readFloats(const std::filesystem::path& path) {
    const std::string bytes = testsupport::readFile(path);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

void writeFloats(const std::filesystem::path& path, const std::vector<float>& samples) {
    testsupport::writeFile(path, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)));
}

std::vector<float> soxSamples(const std::filesystem::path& audioFile, const std::filesystem::path& scratchFolder) {
    const std::filesystem::path raw = scratchFolder / (audioFile.filename().string() + ".f32");
    run("sox '" + audioFile.string() + "' -t raw -e floating-point -b 32 -c 1 '" + raw.string() + "'");
    return readFloats(raw);
}

}  // namespace audiotests
