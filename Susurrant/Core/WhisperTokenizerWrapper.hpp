#pragma once

#include <filesystem>
#include <optional>

#include "HollowfenCore/Tokenizers/TokenizerWrapper.hpp"
#include "Susurrant/Core/WhisperTokenizer.hpp"

namespace susurrant {

// The Whisper tokenizer over the generic tokenizer of a Whisper tokenizer
// repository. Immutable once built.
class WhisperTokenizerWrapper : public WhisperTokenizer {
public:
    // Ids the vocabulary lacks fall back to the fixed Whisper ids.
    WhisperTokenizerWrapper(hollowfen::tokenizers::TokenizerWrapper tokenizer,
                            std::optional<std::filesystem::path> tokenizerFolder);

    std::vector<int> encode(const std::string& text) const override { return tokenizer_.encode(text); }
    std::string decode(const std::vector<int>& tokens) const override { return tokenizer_.decode(tokens, false); }
    std::optional<int> convertTokenToId(const std::string& token) const override {
        return tokenizer_.convertTokenToId(token);
    }
    std::optional<std::string> convertIdToToken(int id) const override { return tokenizer_.convertIdToToken(id); }
    const SpecialTokens& specialTokens() const override { return specialTokens_; }
    const std::set<int>& allLanguageTokens() const override { return allLanguageTokens_; }
    const std::optional<std::filesystem::path>& tokenizerFolder() const { return tokenizerFolder_; }

    // Scripts written without spaces split at character boundaries, every
    // other text at spaces and single punctuation marks.
    WordTokens splitToWordTokens(const std::vector<int>& tokenIds) const override;

private:
    SpecialTokens resolveSpecialTokens() const;
    std::set<int> resolveLanguageTokens() const;
    WordTokens splitTokensOnUnicode(const std::vector<int>& tokenIds) const;
    WordTokens splitTokensOnSpaces(const std::vector<int>& tokenIds) const;

    hollowfen::tokenizers::TokenizerWrapper tokenizer_;
    std::optional<std::filesystem::path> tokenizerFolder_;
    SpecialTokens specialTokens_;
    std::set<int> allLanguageTokens_;
};

}  // namespace susurrant
