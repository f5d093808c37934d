#include "AudioCommon/Audio/WAVWriter.hpp"

#include <algorithm>
#include <string_view>

#include "Platform/AVAudio/PCM16WAV.hpp"
#include "Platform/Files/FileIO.hpp"

namespace audiocommon::WAVWriter {
namespace {

void save(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& destination) {
    platform::files::writeFile(destination,
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

void write(const std::vector<float>& samples, std::int64_t sampleRate, const std::filesystem::path& destination) {
    save(platform::avaudio::pcm16WAVBytes(samples, 1, static_cast<double>(sampleRate)), destination);
}

void writeStereo(const std::vector<float>& left, const std::vector<float>& right, std::int64_t sampleRate,
                 const std::filesystem::path& destination) {
    const std::size_t frames = std::min(left.size(), right.size());
    std::vector<float> interleaved;
    interleaved.reserve(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    save(platform::avaudio::pcm16WAVBytes(interleaved, 2, static_cast<double>(sampleRate)), destination);
}

}  // namespace audiocommon::WAVWriter
