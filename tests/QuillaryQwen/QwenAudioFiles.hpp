#pragma once

#include <filesystem>
#include <random>
#include <vector>

#include "Platform/AVAudio/PCM16WAV.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::qwen::testing {

// A 16-bit WAV file of uniform noise, interleaved when it has several channels.
inline void writeNoiseWAV(const std::filesystem::path& file, double seconds, double rate, std::uint16_t channels,
                          unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate) * channels);
    for (float& sample : samples) sample = uniform(random);
    const auto bytes = platform::avaudio::pcm16WAVBytes(samples, channels, rate);
    testsupport::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace quillary::qwen::testing
