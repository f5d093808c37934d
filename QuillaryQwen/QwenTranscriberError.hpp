#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary::qwen {

class QwenTranscriberError : public platform::Error {
public:
    enum class Kind { audioFormat, modelLoad };

    static QwenTranscriberError audioFormat(const std::string& message) {
        return {Kind::audioFormat, message, "QwenTranscriber audio error: " + message};
    }
    static QwenTranscriberError modelLoad(const std::string& message) {
        return {Kind::modelLoad, message, "QwenTranscriber model error: " + message};
    }

    Kind kind() const { return kind_; }
    // audioFormat("<message>") or modelLoad("<message>")
    std::string logDescription() const override {
        return std::string(kind_ == Kind::audioFormat ? "audioFormat" : "modelLoad") + "(\"" + message_ + "\")";
    }

private:
    QwenTranscriberError(Kind kind, std::string message, const std::string& text)
        : platform::Error(text), kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

}  // namespace quillary::qwen
