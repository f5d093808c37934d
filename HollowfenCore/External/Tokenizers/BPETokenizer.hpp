#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Config.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizingModel.hpp"

namespace hollowfen::tokenizers {

// The byte-pair-encoding model: a pre-token is cut into characters, adjacent
// symbols merge by the ranked merge list, and symbols outside the vocabulary
// become byte tokens ("<0xC3>").
class BPETokenizer : public TokenizingModel {
public:
    // Throws TokenizerError::missingVocab, malformedVocab, or
    // TokenizerDataError when the data has no merges or exceeds the bounds.
    BPETokenizer(const Config& tokenizerConfig, const Config& tokenizerData, const AddedTokenIds& addedTokens);

    std::vector<std::string> tokenize(std::string_view text) const override;
    // The merged symbols of one pre-token, joined by single spaces.
    std::string bpe(std::string_view token) const;
    static std::vector<std::string> hexaEncode(std::string_view text);
    // Each merge as its parts: a string split at every space, or an array's strings.
    static std::vector<std::vector<std::string>> mergesFromConfig(const Config& merges);

    std::optional<int> convertTokenToId(std::string_view token) const override;
    std::optional<std::string> convertIdToToken(int id) const override;

private:
    // A merge as the ids of its two interned symbols, with its rank and the
    // interned symbol it produces.
    struct Merge {
        int rank = 0;
        std::int32_t result = 0;
    };

    std::int32_t intern(const std::string& symbol);
    std::vector<std::string_view> mergedSymbols(std::string_view token) const;
    const Merge* merge(std::int32_t left, std::int32_t right) const;

    TextMap<std::int32_t> symbolIds_;
    std::unordered_map<std::uint64_t, Merge> bpeRanks_;
    TextMap<int> tokensToIds_;
    std::unordered_map<int, std::string> idsToTokens_;
};

}  // namespace hollowfen::tokenizers
