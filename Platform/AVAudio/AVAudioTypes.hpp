#pragma once

#include <cstdint>

namespace platform::avaudio {

// Frame counts of one buffer are 32-bit, positions in a file 64-bit, as the
// callers' arithmetic expects.
using AVAudioFrameCount = std::uint32_t;
using AVAudioPacketCount = std::uint32_t;
using AVAudioFramePosition = std::int64_t;
using AVAudioChannelCount = std::uint32_t;

// The sample layouts a PCM buffer can hold; otherFormat only describes a
// file's encoded samples and never a buffer.
enum class AVAudioCommonFormat { otherFormat, pcmFormatFloat32, pcmFormatFloat64, pcmFormatInt16, pcmFormatInt32 };

}  // namespace platform::avaudio
