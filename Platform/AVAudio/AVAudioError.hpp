#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace platform::avaudio {

// Everything the audio layer refuses: files it cannot open or decode, formats
// it cannot build, conversions that failed. what() names the file or format
// and what to do.
class AVAudioError : public platform::Error {
public:
    enum class Code {
        fileNotFound,
        cannotOpen,
        noAudioStream,
        unsupportedCodec,
        damaged,
        durationTooLong,
        positionOutOfRange,
        formatMismatch,
        invalidFormat,
        bufferTooLarge,
        conversionFailed,
    };

    AVAudioError(Code code, const std::string& message) : platform::Error(message), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace platform::avaudio
