#include "HollowfenCore/External/Tokenizers/UnigramTokenizer.hpp"

#include <algorithm>

#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerLimits.hpp"
#include "HollowfenCore/External/Tokenizers/UnicodeText.hpp"

namespace hollowfen::tokenizers {
namespace {

struct LatticeNode {
    int tokenId = 0;
    std::size_t startOffset = 0;
    std::size_t length = 0;
    float score = 0;
    int previous = -1;
    float backtraceScore = 0;
};

// The nodes of every piece at every position, kept by where they begin and end.
class TokenLattice {
public:
    TokenLattice(std::size_t length, int bosTokenId, int eosTokenId) : beginsAt_(length + 1), endsAt_(length + 1) {
        nodes_.push_back({bosTokenId, 0, 0, 0});
        nodes_.push_back({eosTokenId, length, 0, 0});
        beginsAt_[length].push_back(1);
        endsAt_[0].push_back(0);
    }

    void insert(std::size_t startOffset, std::size_t length, float score, int tokenId) {
        int index = static_cast<int>(nodes_.size());
        nodes_.push_back({tokenId, startOffset, length, score});
        beginsAt_[startOffset].push_back(index);
        endsAt_[startOffset + length].push_back(index);
    }

    // The best path without its begin and end nodes; ties go to the node inserted first.
    std::vector<LatticeNode> viterbi() {
        for (std::size_t position = 0; position < beginsAt_.size(); ++position) {
            if (beginsAt_[position].empty()) return {};
            for (int right : beginsAt_[position]) {
                LatticeNode& node = nodes_[static_cast<std::size_t>(right)];
                node.previous = -1;
                for (int left : endsAt_[position]) {
                    float total = nodes_[static_cast<std::size_t>(left)].backtraceScore + node.score;
                    if (node.previous < 0 || total > node.backtraceScore) {
                        node.previous = left;
                        node.backtraceScore = total;
                    }
                }
            }
        }
        const LatticeNode& end = nodes_[static_cast<std::size_t>(beginsAt_.back().front())];
        std::vector<LatticeNode> path;
        for (int at = end.previous; at >= 0; at = nodes_[static_cast<std::size_t>(at)].previous) {
            if (nodes_[static_cast<std::size_t>(at)].previous >= 0) path.push_back(nodes_[static_cast<std::size_t>(at)]);
        }
        std::reverse(path.begin(), path.end());
        return path;
    }

private:
    std::vector<LatticeNode> nodes_;
    std::vector<std::vector<int>> beginsAt_;
    std::vector<std::vector<int>> endsAt_;
};

UnigramTokenizer::SentencePieceToken vocabularyEntry(const Config& element) {
    std::vector<Config> parts = element.elements();
    if (parts.empty()) throw TokenizerError::malformedVocab();
    auto text = parts.front().string();
    auto score = parts.back().number();
    if (!text || !score || text->size() > TokenizerLimits::maxTokenBytes) throw TokenizerError::malformedVocab();
    return {*text, static_cast<float>(*score)};
}

}  // namespace

UnigramTokenizer::UnigramTokenizer(const Config& tokenizerConfig, const Config& tokenizerData, const AddedTokenIds&) {
    Config model = tokenizerData["model"];
    Config vocab = model["vocab"];
    if (!vocab.isArray()) throw TokenizerError::missingVocab();
    if (vocab.json()->size() > TokenizerLimits::maxVocabularyEntries) throw TokenizerError::malformedVocab();
    for (const Config& element : vocab.elements()) {
        vocab_.push_back(vocabularyEntry(element));
        minScore_ = std::min(minScore_, vocab_.back().score);
    }

    auto unkId = model["unkId"].integer();
    if (!unkId || *unkId < 0 || *unkId >= static_cast<std::int64_t>(vocab_.size())) throw TokenizerError::malformedVocab();
    special_.unknownTokenId = static_cast<int>(*unkId);
    unknownPiece_ = {vocab_[static_cast<std::size_t>(*unkId)].token, minScore_ - 10};
    special_.unknownToken = unknownPiece_.token;

    tokensToIds_.reserve(vocab_.size());
    trie_.emplace_back();
    for (std::size_t id = 0; id < vocab_.size(); ++id) {
        // One text cannot name two ids.
        if (!tokensToIds_.emplace(vocab_[id].token, static_cast<int>(id)).second) throw TokenizerError::malformedVocab();
        insertIntoTrie(vocab_[id].token, static_cast<std::int32_t>(id));
    }

    special_.bosToken.emplace(1, ' ');
    special_.bosTokenId = convertTokenToId(" ");
    special_.eosToken = tokenizerConfig["eosToken"].string();
    if (special_.eosToken) special_.eosTokenId = convertTokenToId(*special_.eosToken);
    special_.fuseUnknownTokens = true;
}

void UnigramTokenizer::insertIntoTrie(std::string_view piece, std::int32_t id) {
    std::size_t node = 0;
    for (std::string_view character : characters(piece)) {
        auto found = trie_[node].children.find(character);
        if (found != trie_[node].children.end()) {
            node = static_cast<std::size_t>(found->second);
            continue;
        }
        auto child = static_cast<std::int32_t>(trie_.size());
        trie_[node].children.emplace(std::string(character), child);
        trie_.emplace_back();
        node = static_cast<std::size_t>(child);
    }
    if (node != 0) trie_[node].pieceId = id;
}

std::vector<std::string> UnigramTokenizer::tokenize(std::string_view text) const {
    std::vector<std::string_view> chars = characters(text);
    TokenLattice lattice(chars.size(), special_.bosTokenId.value_or(0), special_.eosTokenId.value_or(0));
    for (std::size_t position = 0; position < chars.size(); ++position) {
        bool hasSingleCharacter = false;
        std::size_t node = 0;
        for (std::size_t end = position; end < chars.size(); ++end) {
            auto found = trie_[node].children.find(chars[end]);
            if (found == trie_[node].children.end()) break;
            node = static_cast<std::size_t>(found->second);
            std::int32_t id = trie_[node].pieceId;
            if (id < 0) continue;
            std::size_t length = end - position + 1;
            lattice.insert(position, length, vocab_[static_cast<std::size_t>(id)].score, id);
            hasSingleCharacter = hasSingleCharacter || length == 1;
        }
        if (!hasSingleCharacter) lattice.insert(position, 1, unknownPiece_.score, special_.unknownTokenId.value_or(0));
    }
    std::vector<std::string> tokens;
    for (const LatticeNode& node : lattice.viterbi()) {
        std::string token;
        for (std::size_t i = node.startOffset; i < node.startOffset + node.length; ++i) token.append(chars[i]);
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::optional<int> UnigramTokenizer::convertTokenToId(std::string_view token) const {
    auto found = tokensToIds_.find(token);
    if (found == tokensToIds_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> UnigramTokenizer::convertIdToToken(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= vocab_.size()) return std::nullopt;
    return vocab_[static_cast<std::size_t>(id)].token;
}

}  // namespace hollowfen::tokenizers
