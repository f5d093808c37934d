#include "Platform/AVAudio/PCM16WAV.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace platform::avaudio {
namespace {

constexpr double maxField = std::numeric_limits<std::uint32_t>::max();

void put(std::uint8_t* at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put(std::uint8_t* at, const char (&text)[5]) { std::memcpy(at, text, 4); }

std::int16_t pcm(float sample) {
    if (!(sample < 1.0f)) return 32767;
    return static_cast<std::int16_t>(std::max(sample, -1.0f) * 32767.0f);
}

}  // namespace

std::vector<std::uint8_t> pcm16WAVBytes(std::span<const float> interleaved, std::uint16_t channels,
                                        double sampleRate) {
    const double bytesPerFrame = 2.0 * channels;
    if (!(sampleRate >= 0 && bytesPerFrame * sampleRate <= maxField)) {
        throw platform::Error("Cannot write a WAV file at " + std::to_string(sampleRate) + " Hz.");
    }
    const double dataSize = 2.0 * static_cast<double>(interleaved.size());
    if (dataSize + 36 > maxField) throw platform::Error("The audio is too long for one WAV file.");

    const auto size = static_cast<std::uint32_t>(dataSize);
    std::vector<std::uint8_t> bytes(44 + static_cast<std::size_t>(size));
    std::uint8_t* header = bytes.data();
    put(header, "RIFF");
    put(header + 4, 36 + size, 4);
    put(header + 8, "WAVE");
    put(header + 12, "fmt ");
    put(header + 16, 16, 4);
    put(header + 20, 1, 2);
    put(header + 22, channels, 2);
    put(header + 24, static_cast<std::uint32_t>(sampleRate), 4);
    put(header + 28, static_cast<std::uint32_t>(sampleRate * bytesPerFrame), 4);
    put(header + 32, static_cast<std::uint32_t>(bytesPerFrame), 2);
    put(header + 34, 16, 2);
    put(header + 36, "data");
    put(header + 40, size, 4);
    std::uint8_t* sample = header + 44;
    for (float s : interleaved) {
        put(sample, static_cast<std::uint16_t>(pcm(s)), 2);
        sample += 2;
    }
    return bytes;
}

}  // namespace platform::avaudio
