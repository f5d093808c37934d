#pragma once

#include <exception>
#include <memory>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace audiocommon {

// The package's common error: a model that cannot be loaded, weights that
// cannot be read, a failed inference step, a wrong configuration or a
// missing voice. what() is the user-facing description.
class AudioModelError : public platform::Error {
public:
    enum class Kind { modelLoadFailed, weightLoadingFailed, inferenceFailed, invalidConfiguration, voiceNotFound };

    // "Failed to load model '<id>': <reason>", then " (<underlying>)" when given.
    static AudioModelError modelLoadFailed(const std::string& modelId, const std::string& reason,
                                           std::exception_ptr underlying = nullptr);
    // "Failed to load weights from '<path>'", then ": <underlying>" when given.
    static AudioModelError weightLoadingFailed(const std::string& path, std::exception_ptr underlying = nullptr);
    // "Inference failed during <operation>: <reason>"
    static AudioModelError inferenceFailed(const std::string& operation, const std::string& reason);
    // "Invalid configuration for '<model>': <reason>"
    static AudioModelError invalidConfiguration(const std::string& model, const std::string& reason);
    // "Voice preset '<voice>' not found at '<searchPath>'"
    static AudioModelError voiceNotFound(const std::string& voice, const std::string& searchPath);

    Kind kind() const { return kind_; }
    const std::exception_ptr& underlying() const { return underlying_; }

private:
    AudioModelError(Kind kind, const std::string& description, std::exception_ptr underlying)
        : Error(description), kind_(kind), underlying_(std::move(underlying)) {}

    Kind kind_;
    std::exception_ptr underlying_;
};

// The description of a caught error: what() of a std::exception, else a fixed text.
std::string describe(const std::exception_ptr& error);

}  // namespace audiocommon
