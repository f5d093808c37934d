#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

// A failure of the diarization core.
class DiarizerError : public platform::Error {
public:
    enum class Kind {
        processingFailed,
        notInitialized,
        modelDownloadFailed,
        modelCompilationFailed,
        embeddingExtractionFailed,
        invalidAudioData,
        memoryAllocationFailed,
        invalidArrayBounds,
    };

    static DiarizerError processingFailed(const std::string& message);
    explicit DiarizerError(Kind kind);
    Kind kind() const { return kind_; }

private:
    DiarizerError(Kind kind, const std::string& description) : platform::Error(description), kind_(kind) {}
    Kind kind_;
};

}  // namespace tidewater
