#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Susurrant/Core/SpecialTokens.hpp"

namespace susurrant {

struct WordTokens {
    std::vector<std::string> words;
    std::vector<std::vector<int>> wordTokens;
};

// The text side of the engine: ids and text, the steering tokens, and the
// words of a token sequence for word timings.
class WhisperTokenizer {
public:
    virtual ~WhisperTokenizer() = default;
    virtual std::vector<int> encode(const std::string& text) const = 0;
    // Special tokens stay in the text.
    virtual std::string decode(const std::vector<int>& tokens) const = 0;
    virtual std::optional<int> convertTokenToId(const std::string& token) const = 0;
    virtual std::optional<std::string> convertIdToToken(int id) const = 0;
    virtual const SpecialTokens& specialTokens() const = 0;
    virtual const std::set<int>& allLanguageTokens() const = 0;
    virtual WordTokens splitToWordTokens(const std::vector<int>& tokenIds) const = 0;
};

}  // namespace susurrant
