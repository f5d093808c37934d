#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"

namespace tidewater {

ASRError::ASRError(Kind kind, const std::string& description) : platform::Error(description), kind_(kind) {}

ASRError ASRError::processingFailed(const std::string& message) {
    return ASRError(Kind::processingFailed, "ASR processing failed: " + message);
}

ASRError ASRError::unsupportedPlatform(const std::string& message) {
    return ASRError(Kind::unsupportedPlatform, message);
}

ASRError ASRError::streamingConversionFailed(const std::string& underlyingDescription) {
    return ASRError(Kind::streamingConversionFailed, "Streaming audio conversion failed: " + underlyingDescription);
}

ASRError ASRError::fileAccessFailed(const std::filesystem::path& file, const std::string& underlyingDescription) {
    return ASRError(Kind::fileAccessFailed,
                    "Failed to access audio file at " + file.string() + ": " + underlyingDescription);
}

ASRError ASRError::encoderInstantiationFailed(const std::string& message) {
    return ASRError(Kind::encoderInstantiationFailed, "Encoder ANE program failed to instantiate: " + message);
}

ASRError ASRError::notInitialized() {
    return ASRError(Kind::notInitialized, "AsrManager not initialized. Call initialize() first.");
}

ASRError ASRError::invalidAudioData() {
    return ASRError(Kind::invalidAudioData, "Invalid audio data provided. Must be at least 300ms of 16kHz audio.");
}

ASRError ASRError::modelLoadFailed() { return ASRError(Kind::modelLoadFailed, "Failed to load Parakeet CoreML models."); }

ASRError ASRError::modelCompilationFailed() {
    return ASRError(Kind::modelCompilationFailed, "CoreML model compilation failed after recovery attempts.");
}

}  // namespace tidewater
