#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace hollowfen::tokenizers {

// Why a tokenizer could not be built from its files.
class TokenizerError : public platform::Error {
public:
    enum class Kind {
        unsupportedTokenizer,
        tooLong,
        mismatchedConfig,
        missingConfig,
        missingTokenizerClassInConfig,
        missingVocab,
        malformedVocab,
    };

    static TokenizerError unsupportedTokenizer(const std::string& className);
    static TokenizerError tooLong(const std::string& text);
    static TokenizerError mismatchedConfig(const std::string& detail);
    static TokenizerError missingConfig();
    static TokenizerError missingTokenizerClassInConfig();
    static TokenizerError missingVocab();
    static TokenizerError malformedVocab();

    Kind kind() const { return kind_; }
    // The class name, text or detail the case carries; empty for the others.
    const std::string& payload() const { return payload_; }

private:
    TokenizerError(Kind kind, std::string payload, const std::string& description);

    Kind kind_;
    std::string payload_;
};

}  // namespace hollowfen::tokenizers
