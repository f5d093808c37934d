#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

#include <algorithm>
#include <cmath>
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
    testsupport::writeFile(path,
                           std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)));
}

std::vector<float> soxSamples(const std::filesystem::path& audioFile, const std::filesystem::path& scratchFolder) {
    const std::filesystem::path raw = scratchFolder / (audioFile.filename().string() + ".f32");
    run("sox '" + audioFile.string() + "' -t raw -e floating-point -b 32 -c 1 '" + raw.string() + "'");
    return readFloats(raw);
}

std::filesystem::path makeSpeech(const std::filesystem::path& folder) {
    const std::filesystem::path wav = folder / "speech.wav";
    run("espeak-ng -w '" + wav.string() + "' 'The quick brown fox jumps over the lazy dog near the river bank.'");
    return wav;
}

std::filesystem::path encode(const std::filesystem::path& input, const std::filesystem::path& output,
                             const std::string& options) {
    run("ffmpeg -nostdin -loglevel error -y -i '" + input.string() + "' " + options + " '" + output.string() + "'");
    return output;
}

std::vector<float> ffmpegSamples(const std::filesystem::path& input, int rate, const std::filesystem::path& scratch) {
    const std::filesystem::path raw = scratch / (input.filename().string() + ".ffmpeg.f32");
    run("ffmpeg -nostdin -loglevel error -y -i '" + input.string() + "' -ac 1 -ar " + std::to_string(rate) +
        " -f f32le '" + raw.string() + "'");
    return readFloats(raw);
}

double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    double meanA = 0, meanB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= static_cast<double>(n);
    meanB /= static_cast<double>(n);
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return ab / std::sqrt(aa * bb);
}

}  // namespace audiotests
