#pragma once

#include <filesystem>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

// A failure of a speech recogniser of the toolkit.
class ASRError : public platform::Error {
public:
    enum class Kind {
        processingFailed,
        unsupportedPlatform,
        streamingConversionFailed,
        fileAccessFailed,
        encoderInstantiationFailed,
        notInitialized,
        invalidAudioData,
        modelLoadFailed,
        modelCompilationFailed,
    };

    static ASRError processingFailed(const std::string& message);
    static ASRError unsupportedPlatform(const std::string& message);
    static ASRError streamingConversionFailed(const std::string& underlyingDescription);
    static ASRError fileAccessFailed(const std::filesystem::path& file, const std::string& underlyingDescription);
    static ASRError encoderInstantiationFailed(const std::string& message);
    static ASRError notInitialized();
    static ASRError invalidAudioData();
    static ASRError modelLoadFailed();
    static ASRError modelCompilationFailed();

    Kind kind() const { return kind_; }

private:
    ASRError(Kind kind, const std::string& description);
    Kind kind_;
};

}  // namespace tidewater
