#include "AudioCommon/Audio/AudioFileLoader.hpp"

#include <string>
#include <string_view>

#include "AudioCommon/Audio/AudioLoadError.hpp"
#include "Platform/Files/FileIO.hpp"

namespace audiocommon::AudioFileLoader {
namespace {

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::vector<float> firstChannel(std::string_view body, std::uint16_t channels) {
    const std::size_t frames = body.size() / (2u * channels);
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(static_cast<std::int16_t>(read16(body, 2u * channels * i))) / 32768.0f;
    }
    return samples;
}

}  // namespace

WAVContents loadWAV(const std::filesystem::path& url) {
    const std::string bytes = platform::files::readFile(url);
    const std::string_view data = bytes;
    if (data.size() <= 44) throw AudioLoadError::invalidWAVFile();
    if (data.substr(0, 4) != "RIFF" || data.substr(8, 4) != "WAVE") throw AudioLoadError::invalidWAVFile();
    const std::uint16_t format = read16(data, 20);
    const std::uint16_t channels = read16(data, 22);
    const std::uint32_t sampleRate = read32(data, 24);
    const std::uint16_t bits = read16(data, 34);
    if (format != 1) throw AudioLoadError::unsupportedFormat("Not PCM format");
    if (channels == 0) throw AudioLoadError::invalidWAVFile();
    if (bits != 16) throw AudioLoadError::unsupportedFormat("Not 16-bit");

    // Sizes are 32-bit, so positions are computed in 64 bits and never wrap.
    std::uint64_t position = 36;
    while (position < data.size() - 8) {
        const std::string_view id = data.substr(position, 4);
        const std::uint64_t size = read32(data, position + 4);
        const std::uint64_t body = position + 8;
        if (id == "data") {
            if (body + size > data.size()) throw AudioLoadError::invalidWAVFile();
            return {firstChannel(data.substr(body, size), channels), sampleRate};
        }
        position = body + size + (size % 2);
        if (position > data.size()) throw AudioLoadError::invalidWAVFile();
    }
    throw AudioLoadError::invalidWAVFile();
}

}  // namespace audiocommon::AudioFileLoader
