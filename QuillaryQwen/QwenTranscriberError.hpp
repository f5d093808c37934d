#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary::qwen {

class QwenTranscriberError : public platform::Error {
public:
    enum class Kind { audioFormat, modelLoad };

    static QwenTranscriberError audioFormat(const std::string& message) {
        return {Kind::audioFormat, "QwenTranscriber audio error: " + message};
    }
    static QwenTranscriberError modelLoad(const std::string& message) {
        return {Kind::modelLoad, "QwenTranscriber model error: " + message};
    }

    Kind kind() const { return kind_; }

private:
    QwenTranscriberError(Kind kind, const std::string& text) : platform::Error(text), kind_(kind) {}

    Kind kind_;
};

}  // namespace quillary::qwen
