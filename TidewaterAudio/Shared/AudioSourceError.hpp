#pragma once

#include <cstdint>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

// The one error of the disk-backed source factory.
class AudioSourceError : public platform::Error {
public:
    enum class Kind { processingFailed };

    static AudioSourceError processingFailed(const std::string& message);
    // kind is "Input" or "Output".
    static AudioSourceError failedToAllocateBuffer(const std::string& kind, std::int64_t requestedFrames);

    Kind kind() const { return Kind::processingFailed; }
    const std::string& message() const { return message_; }

private:
    explicit AudioSourceError(const std::string& message);
    std::string message_;
};

}  // namespace tidewater
