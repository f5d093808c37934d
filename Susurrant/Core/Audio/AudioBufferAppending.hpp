#pragma once

#include <cstdint>

#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"

namespace susurrant {

// Appends `frameCount` frames of `source` from `startingFrame` to the end of
// `destination`, cut to the room left; false (destination unchanged) for
// another format, too few source frames or no float samples.
bool appendContents(platform::avaudio::AVAudioPCMBuffer& destination, const platform::avaudio::AVAudioPCMBuffer& source,
                    std::int64_t startingFrame, platform::avaudio::AVAudioFrameCount frameCount);

}  // namespace susurrant
