#include "TidewaterAudio/Shared/AudioStreamError.hpp"

namespace tidewater {

namespace {

const char* text(AudioStreamError::Kind kind) {
    switch (kind) {
        case AudioStreamError::Kind::bufferTooSmall:
            return "The audio stream's buffer is smaller than one chunk; give it a larger capacity.";
        case AudioStreamError::Kind::invalidChunkSkip:
            return "The audio stream's chunk skip must be at least one sample and at most the chunk duration.";
        case AudioStreamError::Kind::invalidChunkDuration:
            return "The audio stream's chunk duration must be at least one sample long.";
    }
    return "";
}

}  // namespace

AudioStreamError::AudioStreamError(Kind kind) : platform::Error(text(kind)), kind_(kind) {}

}  // namespace tidewater
