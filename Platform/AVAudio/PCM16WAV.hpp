#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::avaudio {

// Interleaved float samples as a canonical 16-bit PCM WAV file (44-byte
// header). Samples at or above 1 (and NaN) become 32767, at or below -1
// -32767, the rest scaled by 32767 and truncated. Throws platform::Error
// when the rate or length does not fit the header's 32-bit fields.
std::vector<std::uint8_t> pcm16WAVBytes(std::span<const float> interleaved, std::uint16_t channels,
                                        double sampleRate);

}  // namespace platform::avaudio
