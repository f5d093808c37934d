#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hollowfen::tokenizers {

// Hashes std::string keys so that maps can be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Added-token text to id, as the pipeline reads it from `added_tokens`.
using AddedTokenIds = TextMap<int>;

// The begin, end and unknown tokens a model knows, with their ids.
struct ModelSpecialTokens {
    std::optional<std::string> bosToken;
    std::optional<int> bosTokenId;
    std::optional<std::string> eosToken;
    std::optional<int> eosTokenId;
    std::optional<std::string> unknownToken;
    std::optional<int> unknownTokenId;
    bool fuseUnknownTokens = false;
};

// A tokenizer model (BPE, WordPiece, Unigram): one pre-token to token texts,
// and token texts to ids and back. Models are built from the tokenizer
// configuration, the tokenizer data and the added-token ids, and never
// change afterwards.
class TokenizingModel {
public:
    virtual ~TokenizingModel() = default;

    virtual std::vector<std::string> tokenize(std::string_view text) const = 0;
    std::vector<std::string> operator()(std::string_view text) const { return tokenize(text); }

    // The id of exactly this token; none when the vocabulary lacks it (ask
    // for unknownTokenId() to stand in).
    virtual std::optional<int> convertTokenToId(std::string_view token) const = 0;
    std::vector<std::optional<int>> convertTokensToIds(const std::vector<std::string>& tokens) const;
    virtual std::optional<std::string> convertIdToToken(int id) const = 0;
    std::vector<std::optional<std::string>> convertIdsToTokens(const std::vector<int>& ids) const;

    const std::optional<std::string>& bosToken() const { return special_.bosToken; }
    std::optional<int> bosTokenId() const { return special_.bosTokenId; }
    const std::optional<std::string>& eosToken() const { return special_.eosToken; }
    std::optional<int> eosTokenId() const { return special_.eosTokenId; }
    const std::optional<std::string>& unknownToken() const { return special_.unknownToken; }
    std::optional<int> unknownTokenId() const { return special_.unknownTokenId; }
    bool fuseUnknownTokens() const { return special_.fuseUnknownTokens; }

protected:
    ModelSpecialTokens special_;
};

}  // namespace hollowfen::tokenizers
