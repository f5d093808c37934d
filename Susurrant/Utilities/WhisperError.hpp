#pragma once

#include <optional>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace susurrant {

// Every failure a Whisper stage reports: a case naming what failed and the
// message the thrower built, which is also the error's text.
class WhisperError : public platform::Error {
public:
    enum class Kind {
        tokenizerUnavailable,
        modelsUnavailable,
        audioProcessingFailed,
        decodingLogitsFailed,
        segmentingFailed,
        loadAudioFailed,
        prepareDecoderInputsFailed,
        transcriptionFailed,
        decodingFailed,
        microphoneUnavailable,
        initializationError,
    };

    WhisperError(Kind kind, const std::string& message) : Error(message), kind_(kind), message_(message) {}

    static WhisperError tokenizerUnavailable(const std::string& m) { return {Kind::tokenizerUnavailable, m}; }
    static WhisperError modelsUnavailable(const std::string& m) { return {Kind::modelsUnavailable, m}; }
    static WhisperError audioProcessingFailed(const std::string& m) { return {Kind::audioProcessingFailed, m}; }
    static WhisperError decodingLogitsFailed(const std::string& m) { return {Kind::decodingLogitsFailed, m}; }
    static WhisperError segmentingFailed(const std::string& m) { return {Kind::segmentingFailed, m}; }
    static WhisperError loadAudioFailed(const std::string& m) { return {Kind::loadAudioFailed, m}; }
    static WhisperError prepareDecoderInputsFailed(const std::string& m) { return {Kind::prepareDecoderInputsFailed, m}; }
    static WhisperError transcriptionFailed(const std::string& m) { return {Kind::transcriptionFailed, m}; }
    static WhisperError decodingFailed(const std::string& m) { return {Kind::decodingFailed, m}; }
    static WhisperError microphoneUnavailable(const std::string& m) { return {Kind::microphoneUnavailable, m}; }
    static WhisperError initializationError(const std::string& m) { return {Kind::initializationError, m}; }

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }

    // The message, written to the package log at error level on every read.
    std::optional<std::string> errorDescription() const;

    // Same case and canonically equivalent messages.
    bool operator==(const WhisperError& other) const;

private:
    Kind kind_;
    std::string message_;
};

}  // namespace susurrant
