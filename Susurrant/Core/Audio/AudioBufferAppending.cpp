#include "Susurrant/Core/Audio/AudioBufferAppending.hpp"

#include <algorithm>

#include "HollowfenCore/Logging/Logging.hpp"

namespace susurrant {

using hollowfen::Logging;

bool appendContents(platform::avaudio::AVAudioPCMBuffer& destination, const platform::avaudio::AVAudioPCMBuffer& source,
                    std::int64_t startingFrame, platform::avaudio::AVAudioFrameCount frameCount) {
    if (destination.format() != source.format()) {
        Logging::debug("Format mismatch");
        return false;
    }
    if (startingFrame < 0 || static_cast<std::uint64_t>(source.frameLength()) <
                                 static_cast<std::uint64_t>(startingFrame) + frameCount) {
        Logging::error("Insufficient audio in buffer");
        return false;
    }
    if (!destination.floatChannelData() || !source.floatChannelData()) {
        Logging::error("Failed to access float channel data");
        return false;
    }
    auto length = destination.frameLength();
    if (static_cast<std::uint64_t>(length) + frameCount > destination.frameCapacity()) {
        Logging::debug("Insufficient space in buffer, reducing frame count to fit");
        frameCount = destination.frameCapacity() - length;
    }
    auto floatsPerFrame = static_cast<std::int64_t>(destination.format().bytesPerFrame() / 4);
    const float* from = source.floatChannelData()[0] + startingFrame * floatsPerFrame;
    float* to = destination.floatChannelData()[0] + static_cast<std::int64_t>(length) * floatsPerFrame;
    std::copy(from, from + static_cast<std::int64_t>(frameCount) * floatsPerFrame, to);
    destination.setFrameLength(length + frameCount);
    return true;
}

}  // namespace susurrant
