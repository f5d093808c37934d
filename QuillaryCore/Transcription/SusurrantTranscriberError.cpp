#include "QuillaryCore/Transcription/SusurrantTranscriberError.hpp"

#include "Platform/Errors/ErrorText.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary {

SusurrantTranscriberError SusurrantTranscriberError::modelLoadFailed(std::string model,
                                                                     std::exception_ptr underlying) {
    std::string message = "The Whisper model \"" + model + "\" could not be loaded: " +
                          platform::errorText(underlying) + ". Check the network and the free disk space, then retry.";
    return SusurrantTranscriberError(std::move(message), std::move(model), std::move(underlying));
}

SusurrantTranscriberError::SusurrantTranscriberError(std::string message, std::string model,
                                                     std::exception_ptr underlying)
    : platform::Error(std::move(message)), model_(std::move(model)), underlying_(std::move(underlying)) {}

std::string SusurrantTranscriberError::logDescription() const {
    return "modelLoadFailed(\"" + model_ + "\", " + LogRedaction::errorLogText(underlying_) + ")";
}

}  // namespace quillary
