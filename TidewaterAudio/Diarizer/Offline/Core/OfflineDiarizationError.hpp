#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

// A failure of the offline diarizer; what() is the user-facing description.
class OfflineDiarizationError : public platform::Error {
public:
    enum class Kind { modelNotLoaded, invalidConfiguration, invalidBatchSize, processingFailed, exportFailed,
                      noSpeechDetected };

    static OfflineDiarizationError modelNotLoaded(const std::string& name);
    static OfflineDiarizationError invalidConfiguration(const std::string& message);
    static OfflineDiarizationError invalidBatchSize(const std::string& message);
    static OfflineDiarizationError processingFailed(const std::string& message);
    static OfflineDiarizationError exportFailed(const std::string& message);
    static OfflineDiarizationError noSpeechDetected();

    Kind kind() const { return kind_; }
    // The case's text without its prefix; empty for noSpeechDetected.
    const std::string& message() const { return message_; }

private:
    OfflineDiarizationError(Kind kind, const std::string& prefix, std::string message)
        : platform::Error(prefix + message), kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

}  // namespace tidewater
