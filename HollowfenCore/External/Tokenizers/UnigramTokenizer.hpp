#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Config.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizingModel.hpp"

namespace hollowfen::tokenizers {

// The Unigram model: the split of a piece whose vocabulary scores add up
// highest, found by Viterbi over a lattice of every vocabulary piece at
// every character position.
class UnigramTokenizer : public TokenizingModel {
public:
    struct SentencePieceToken {
        std::string token;
        float score = 0;
    };

    // Throws TokenizerError::missingVocab or malformedVocab. The added-token
    // ids are not used.
    UnigramTokenizer(const Config& tokenizerConfig, const Config& tokenizerData, const AddedTokenIds& addedTokens);

    std::vector<std::string> tokenize(std::string_view text) const override;
    std::optional<int> convertTokenToId(std::string_view token) const override;
    std::optional<std::string> convertIdToToken(int id) const override;

private:
    // A trie over characters; a leaf holds the id of the piece ending there.
    struct TrieNode {
        TextMap<std::int32_t> children;
        std::int32_t pieceId = -1;
    };

    void insertIntoTrie(std::string_view piece, std::int32_t id);

    std::vector<SentencePieceToken> vocab_;
    SentencePieceToken unknownPiece_;
    float minScore_ = 999;
    TextMap<int> tokensToIds_;
    std::vector<TrieNode> trie_;
};

// T5's tokenizer: the Unigram model unchanged.
class T5Tokenizer : public UnigramTokenizer {
public:
    using UnigramTokenizer::UnigramTokenizer;
};

}  // namespace hollowfen::tokenizers
