#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace audiocommon {

// A tokenizer file that does not have the expected shape.
class TokenizerError : public platform::Error {
public:
    enum class Kind { invalidFormat };

    // "Invalid tokenizer format: " + the detail.
    static TokenizerError invalidFormat(const std::string& detail) {
        return TokenizerError(Kind::invalidFormat, "Invalid tokenizer format: " + detail);
    }

    Kind kind() const { return kind_; }

private:
    TokenizerError(Kind kind, const std::string& description) : Error(description), kind_(kind) {}

    Kind kind_;
};

}  // namespace audiocommon
