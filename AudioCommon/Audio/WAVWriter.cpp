#include "AudioCommon/Audio/WAVWriter.hpp"

#include <algorithm>
#include <string>

#include "Platform/Files/FileIO.hpp"

namespace audiocommon::WAVWriter {
namespace {

void append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void append32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::int16_t pcm(float x) {
    // NaN fails x < 1 and so becomes full scale, as the comparison reads.
    float scaled = x < 1.0f ? std::max(x, -1.0f) * 32767.0f : 32767.0f;
    return static_cast<std::int16_t>(scaled);
}

std::string header(std::size_t frames, std::uint16_t channels, std::int64_t sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(frames * 2 * channels);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    append32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    append32(out, 16);
    append16(out, 1);
    append16(out, channels);
    append32(out, static_cast<std::uint32_t>(sampleRate));
    append32(out, static_cast<std::uint32_t>(sampleRate * 2 * channels));
    append16(out, static_cast<std::uint16_t>(2 * channels));
    append16(out, 16);
    out += "data";
    append32(out, dataBytes);
    return out;
}

}  // namespace

void write(const std::vector<float>& samples, std::int64_t sampleRate, const std::filesystem::path& destination) {
    std::string bytes = header(samples.size(), 1, sampleRate);
    for (float x : samples) append16(bytes, static_cast<std::uint16_t>(pcm(x)));
    platform::files::writeFile(destination, bytes);
}

void writeStereo(const std::vector<float>& left, const std::vector<float>& right, std::int64_t sampleRate,
                 const std::filesystem::path& destination) {
    const std::size_t frames = std::min(left.size(), right.size());
    std::string bytes = header(frames, 2, sampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
        append16(bytes, static_cast<std::uint16_t>(pcm(left[i])));
        append16(bytes, static_cast<std::uint16_t>(pcm(right[i])));
    }
    platform::files::writeFile(destination, bytes);
}

}  // namespace audiocommon::WAVWriter
