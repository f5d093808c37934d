#include "TidewaterAudio/Shared/AudioSourceError.hpp"

#include <algorithm>
#include <cctype>

namespace tidewater {

AudioSourceError::AudioSourceError(const std::string& message)
    : platform::Error("Processing failed: " + message), message_(message) {}

AudioSourceError AudioSourceError::processingFailed(const std::string& message) { return AudioSourceError(message); }

AudioSourceError AudioSourceError::failedToAllocateBuffer(const std::string& kind, std::int64_t requestedFrames) {
    std::string lower = kind;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return AudioSourceError("Failed to allocate " + lower + " buffer (" + std::to_string(requestedFrames) + " frames)");
}

}  // namespace tidewater
