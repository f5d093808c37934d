#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"

namespace tidewater {

OfflineDiarizationError OfflineDiarizationError::modelNotLoaded(const std::string& name) {
    return {Kind::modelNotLoaded, "Model not loaded: ", name};
}

OfflineDiarizationError OfflineDiarizationError::invalidConfiguration(const std::string& message) {
    return {Kind::invalidConfiguration, "Invalid configuration: ", message};
}

OfflineDiarizationError OfflineDiarizationError::invalidBatchSize(const std::string& message) {
    return {Kind::invalidBatchSize, "Invalid batch size: ", message};
}

OfflineDiarizationError OfflineDiarizationError::processingFailed(const std::string& message) {
    return {Kind::processingFailed, "Processing failed: ", message};
}

OfflineDiarizationError OfflineDiarizationError::exportFailed(const std::string& message) {
    return {Kind::exportFailed, "Failed to export data: ", message};
}

OfflineDiarizationError OfflineDiarizationError::noSpeechDetected() {
    return {Kind::noSpeechDetected, "No speech detected in audio", ""};
}

}  // namespace tidewater
