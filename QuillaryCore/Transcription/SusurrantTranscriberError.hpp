#pragma once

#include <exception>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// The Whisper model could not be set up (download, model folder, loading).
// Keeps the underlying error so the pipeline's retry logic and the log see it.
class SusurrantTranscriberError : public platform::Error {
public:
    enum class Kind { modelLoadFailed };

    static SusurrantTranscriberError modelLoadFailed(std::string model, std::exception_ptr underlying);

    Kind kind() const { return Kind::modelLoadFailed; }
    const std::string& model() const { return model_; }
    const std::exception_ptr& underlying() const { return underlying_; }
    // modelLoadFailed("<model>", <the underlying error's own log text>)
    std::string logDescription() const override;

private:
    SusurrantTranscriberError(std::string message, std::string model, std::exception_ptr underlying);

    std::string model_;
    std::exception_ptr underlying_;
};

}  // namespace quillary
