#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AudioCommon/Tokenizer/TokenizerProtocol.hpp"

namespace audiocommon {

// The byte-level BPE tokenizer of the Qwen3 speech models, read from a
// model folder's vocab.json, merges.txt and tokenizer_config.json. It knows
// no chat template: callers insert special token ids themselves, and a text
// that spells a special token is encoded as ordinary characters.
class Qwen3Tokenizer : public TokenizerProtocol {
public:
    Qwen3Tokenizer() = default;

    // Reads vocab.json and, when present beside it, tokenizer_config.json's
    // added tokens and merges.txt; adds to what is already held. Throws the
    // file layer's FileError, or TokenizerError for a file of the wrong shape.
    void load(const std::filesystem::path& vocabFile);

    std::vector<int> encode(const std::string& text) const override;
    std::string decode(const std::vector<int>& tokens) const override;

    std::optional<int> getTokenId(const std::string& token) const;
    std::optional<std::string> getToken(int id) const;
    // Prints the ids of the tokens the recognizer's prompts use to standard output.
    void debugTokenMappings() const;

    // The merged pieces of one byte-level word.
    std::vector<std::string> bpe(const std::string& word) const;
    // The words of a text, each byte-level encoded: a blank, line feed or tab starts a new word.
    static std::vector<std::string> preTokenize(const std::string& text);
    static std::string encodeByteLevelToken(const std::string& word);

    std::size_t tokenCount() const { return idToToken_.size(); }
    std::size_t mergeCount() const { return bpeMerges_.size(); }

    int eosTokenId = 151643;
    int padTokenId = 151643;
    int bosTokenId = 151644;

private:
    void loadAddedTokens(const std::filesystem::path& file);
    void loadMerges(const std::filesystem::path& file);
    void add(int id, const std::string& token);
    std::optional<int> rank(const std::string& first, const std::string& second) const;

    std::unordered_map<int, std::string> idToToken_;
    std::unordered_map<std::string, int> tokenToId_;
    std::vector<std::pair<std::string, std::string>> bpeMerges_;
    std::unordered_map<std::string, int> bpeMergeRanks_;
};

}  // namespace audiocommon
