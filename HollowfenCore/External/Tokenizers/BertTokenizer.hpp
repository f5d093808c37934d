#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HollowfenCore/External/Tokenizers/Config.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizingModel.hpp"

namespace hollowfen::tokenizers {

// BERT's whitespace, case and punctuation step.
class BasicTokenizer {
public:
    explicit BasicTokenizer(bool doLowerCase) : doLowerCase_(doLowerCase) {}
    std::vector<std::string> tokenize(std::string_view text) const;

private:
    void appendWords(std::vector<std::string>& words, std::string_view piece) const;

    bool doLowerCase_;
    std::vector<std::string> neverSplit_{"[UNK]", "[SEP]", "[PAD]", "[CLS]", "[MASK]"};
};

// The greedy longest-piece split; continuation pieces carry "##". The
// vocabulary is keyed by canonical form (NFC), so lookups compare texts by
// canonical equivalence.
class WordpieceTokenizer {
public:
    explicit WordpieceTokenizer(const TextMap<int>& vocab) : vocab_(vocab) {}
    std::vector<std::string> tokenize(std::string_view word) const;

    static constexpr std::string_view unkToken = "[UNK]";
    static constexpr std::size_t maxInputCharsPerWord = 100;

private:
    const TextMap<int>& vocab_;
};

// The WordPiece model.
class BertTokenizer : public TokenizingModel {
public:
    // Throws TokenizerError::missingVocab or malformedVocab.
    BertTokenizer(const Config& tokenizerConfig, const Config& tokenizerData, const AddedTokenIds& addedTokens);
    BertTokenizer(const BertTokenizer&) = delete;
    BertTokenizer& operator=(const BertTokenizer&) = delete;

    std::vector<std::string> tokenize(std::string_view text) const override;
    std::optional<int> convertTokenToId(std::string_view token) const override;
    std::optional<std::string> convertIdToToken(int id) const override;

private:
    TextMap<int> vocab_;
    std::unordered_map<int, std::string> idsToTokens_;
    BasicTokenizer basicTokenizer_;
    WordpieceTokenizer wordpieceTokenizer_;
    bool tokenizeChineseChars_;
};

}  // namespace hollowfen::tokenizers
