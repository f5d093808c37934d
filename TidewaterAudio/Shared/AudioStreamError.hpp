#pragma once

#include "Platform/Errors/Error.hpp"

namespace tidewater {

class AudioStreamError : public platform::Error {
public:
    enum class Kind { bufferTooSmall, invalidChunkSkip, invalidChunkDuration };

    explicit AudioStreamError(Kind kind);
    Kind kind() const { return kind_; }
    bool operator==(const AudioStreamError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tidewater
