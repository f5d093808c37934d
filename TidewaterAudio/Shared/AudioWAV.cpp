#include "TidewaterAudio/Shared/AudioWAV.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace tidewater::AudioWAV {

namespace {

constexpr double maxField = std::numeric_limits<std::uint32_t>::max();

void put(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put(std::vector<std::uint8_t>& bytes, const char* text) { bytes.insert(bytes.end(), text, text + 4); }

std::int16_t pcm(float sample) {
    if (!(sample < 1.0f)) return 32767;
    return static_cast<std::int16_t>(std::max(sample, -1.0f) * 32767.0f);
}

}  // namespace

std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize) {
    if (!(sampleRate >= 0 && 2.0 * sampleRate <= maxField)) {
        throw platform::Error("Cannot write a WAV file at " + std::to_string(sampleRate) + " Hz.");
    }
    const double dataSize = 2.0 * static_cast<double>(samples.size());
    if (dataSize + 36 > maxField) throw platform::Error("The audio is too long for one WAV file.");

    float peak = 1.0f;
    if (!samples.empty()) {
        peak = 0.0f;
        for (float s : samples) peak = std::max(peak, std::fabs(s));
    }
    const bool scale = normalize && peak > 0.0f;
    std::vector<std::uint8_t> body;
    body.reserve(static_cast<std::size_t>(dataSize));
    for (float s : samples) {
        const auto value = static_cast<std::uint16_t>(pcm(scale ? s / peak : s));
        put(body, value, 2);
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(44 + body.size());
    put(bytes, "RIFF");
    put(bytes, static_cast<std::uint32_t>(36 + body.size()), 4);
    put(bytes, "WAVE");
    put(bytes, "fmt ");
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, 1, 2);
    put(bytes, static_cast<std::uint32_t>(sampleRate), 4);
    put(bytes, static_cast<std::uint32_t>(sampleRate * 2.0), 4);
    put(bytes, 2, 2);
    put(bytes, 16, 2);
    put(bytes, "data");
    put(bytes, static_cast<std::uint32_t>(body.size()), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

}  // namespace tidewater::AudioWAV
