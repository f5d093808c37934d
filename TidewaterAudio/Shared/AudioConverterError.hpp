#pragma once

#include <optional>
#include <string>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

class AudioConverterError : public platform::Error {
public:
    enum class Kind { conversionFailed, failedToCreateConverter, failedToCreateBuffer, failedToCreateSourceFormat };

    // "Audio conversion failed: " + the underlying error's text, or "Unknown error".
    static AudioConverterError conversionFailed(const std::optional<std::string>& underlying);
    static AudioConverterError failedToCreateConverter();
    static AudioConverterError failedToCreateBuffer();
    static AudioConverterError failedToCreateSourceFormat();

    Kind kind() const { return kind_; }

private:
    AudioConverterError(Kind kind, const std::string& text) : platform::Error(text), kind_(kind) {}
    Kind kind_;
};

}  // namespace tidewater
