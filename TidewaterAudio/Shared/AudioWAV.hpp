#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tidewater {

// Float samples as a 16-bit PCM mono WAV file with the canonical 44-byte
// header, for the speech-synthesis voices.
namespace AudioWAV {

// Samples at or above 1 (and NaN) become 32767, at or below -1 -32767.
// Throws platform::Error when the rate or length does not fit the header.
std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize);

}  // namespace AudioWAV

}  // namespace tidewater
