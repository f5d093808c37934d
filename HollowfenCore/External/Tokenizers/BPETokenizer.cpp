#include "HollowfenCore/External/Tokenizers/BPETokenizer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/ByteTables.hpp"
#include "HollowfenCore/External/Tokenizers/CharacterBoundaries.hpp"
#include "HollowfenCore/External/Tokenizers/TextSplitting.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerLimits.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerModel.hpp"

namespace hollowfen::tokenizers {
namespace {

std::uint64_t pairKey(std::int32_t left, std::int32_t right) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(left)) << 32) | static_cast<std::uint32_t>(right);
}

std::vector<std::string> splitAtSpaces(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t space = text.find(' ', start);
        parts.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) return parts;
        start = space + 1;
    }
}

// The vocabulary with the added tokens laid over it; ids must fit the id type.
TextMap<int> vocabulary(const Config& vocab, const AddedTokenIds& addedTokens) {
    const nlohmann::json& entries = *vocab.json();
    if (entries.size() > TokenizerLimits::maxVocabularyEntries) throw TokenizerError::malformedVocab();
    TextMap<int> out;
    out.reserve(entries.size() + addedTokens.size());
    for (const auto& [text, value] : entries.items()) {
        auto id = Config(value).integer();
        if (!id) continue;
        if (*id < 0 || *id > TokenizerLimits::maxTokenId || text.size() > TokenizerLimits::maxTokenBytes) {
            throw TokenizerError::malformedVocab();
        }
        out.emplace(text, static_cast<int>(*id));
    }
    for (const auto& [text, id] : addedTokens) out[text] = id;
    return out;
}

struct Symbol {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::int32_t id = -1;  // the interned text, or -1 when no merge names it
    std::int32_t previous = -1;
    std::int32_t next = -1;
    bool alive = true;
};

struct Candidate {
    int rank = 0;
    std::int32_t position = 0;
    bool operator>(const Candidate& other) const {
        return rank != other.rank ? rank > other.rank : position > other.position;
    }
};

}  // namespace

std::vector<std::vector<std::string>> BPETokenizer::mergesFromConfig(const Config& merges) {
    std::vector<std::vector<std::string>> out;
    if (!merges.isArray()) return out;
    if (merges.json()->size() > TokenizerLimits::maxMerges) {
        throw TokenizerDataError(fmt::format("The tokenizer data holds {} merges; at most {} are accepted.",
                                             merges.json()->size(), TokenizerLimits::maxMerges));
    }
    out.reserve(merges.json()->size());
    for (const Config& element : merges.elements()) {
        if (auto text = element.string()) {
            out.push_back(splitAtSpaces(*text));
        } else if (element.isArray()) {
            std::vector<std::string> parts;
            for (const Config& part : element.elements()) {
                if (auto partText = part.string()) parts.push_back(*partText);
            }
            out.push_back(std::move(parts));
        }
    }
    return out;
}

BPETokenizer::BPETokenizer(const Config& tokenizerConfig, const Config& tokenizerData, const AddedTokenIds& addedTokens) {
    Config model = tokenizerData["model"];
    if (!model["merges"].isArray()) throw TokenizerDataError("BPETokenizer requires merges");
    std::vector<std::vector<std::string>> merges = mergesFromConfig(model["merges"]);
    if (!model["vocab"].isObject()) throw TokenizerError::missingVocab();

    bpeRanks_.reserve(merges.size());
    symbolIds_.reserve(merges.size() * 2);
    for (std::size_t rank = 0; rank < merges.size(); ++rank) {
        const auto& parts = merges[rank];
        // A merge of fewer than two parts forms no pair; it still takes its rank.
        if (parts.size() < 2) continue;
        if (parts[0].size() + parts[1].size() > TokenizerLimits::maxTokenBytes) throw TokenizerError::malformedVocab();
        std::int32_t left = intern(parts[0]);
        std::int32_t right = intern(parts[1]);
        std::int32_t result = intern(parts[0] + parts[1]);
        bpeRanks_[pairKey(left, right)] = Merge{static_cast<int>(rank), result};
    }

    tokensToIds_ = vocabulary(model["vocab"], addedTokens);
    idsToTokens_.reserve(tokensToIds_.size());
    for (const auto& [text, id] : tokensToIds_) idsToTokens_.emplace(id, text);

    auto idOf = [this](const std::optional<std::string>& text) -> std::optional<int> {
        if (!text) return std::nullopt;
        auto found = tokensToIds_.find(*text);
        return found == tokensToIds_.end() ? std::nullopt : std::optional<int>(found->second);
    };
    special_.unknownToken = TokenizerModel::unknownToken(tokenizerConfig);
    special_.unknownTokenId = idOf(special_.unknownToken);
    special_.eosToken = addedTokenAsString(tokenizerConfig["eosToken"]);
    special_.eosTokenId = idOf(special_.eosToken);
    special_.bosToken = addedTokenAsString(tokenizerConfig["bosToken"]);
    special_.bosTokenId = idOf(special_.bosToken);
    special_.fuseUnknownTokens = tokenizerConfig["fuseUnk"].boolean(false);
}

std::int32_t BPETokenizer::intern(const std::string& symbol) {
    auto [found, inserted] = symbolIds_.try_emplace(symbol, static_cast<std::int32_t>(symbolIds_.size()));
    return found->second;
}

const BPETokenizer::Merge* BPETokenizer::merge(std::int32_t left, std::int32_t right) const {
    if (left < 0 || right < 0) return nullptr;
    auto found = bpeRanks_.find(pairKey(left, right));
    return found == bpeRanks_.end() ? nullptr : &found->second;
}

// Merges pair by pair, lowest rank first. All occurrences of one pair merge
// left to right before any pair they create is considered, which is what
// rescanning the word after every merge gives, without the rescans.
std::vector<std::string_view> BPETokenizer::mergedSymbols(std::string_view token) const {
    std::vector<std::size_t> bounds = characterBoundaries(token);
    std::vector<Symbol> symbols(bounds.size() - 1);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        Symbol& symbol = symbols[i];
        symbol.start = static_cast<std::uint32_t>(bounds[i]);
        symbol.end = static_cast<std::uint32_t>(bounds[i + 1]);
        auto found = symbolIds_.find(token.substr(symbol.start, symbol.end - symbol.start));
        symbol.id = found == symbolIds_.end() ? -1 : found->second;
        symbol.previous = static_cast<std::int32_t>(i) - 1;
        symbol.next = i + 1 < symbols.size() ? static_cast<std::int32_t>(i + 1) : -1;
    }

    auto pairAt = [&](std::int32_t position) -> const Merge* {
        const Symbol& symbol = symbols[static_cast<std::size_t>(position)];
        if (!symbol.alive || symbol.next < 0) return nullptr;
        return merge(symbol.id, symbols[static_cast<std::size_t>(symbol.next)].id);
    };

    std::vector<Candidate> heap;
    for (std::int32_t i = 0; i + 1 < static_cast<std::int32_t>(symbols.size()); ++i) {
        if (const Merge* found = pairAt(i)) heap.push_back({found->rank, i});
    }
    std::make_heap(heap.begin(), heap.end(), std::greater<>{});

    std::vector<Candidate> created;
    while (!heap.empty()) {
        int rank = heap.front().rank;
        created.clear();
        while (!heap.empty() && heap.front().rank == rank) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
            std::int32_t position = heap.back().position;
            heap.pop_back();
            const Merge* found = pairAt(position);
            if (found == nullptr || found->rank != rank) continue;

            Symbol& left = symbols[static_cast<std::size_t>(position)];
            Symbol& right = symbols[static_cast<std::size_t>(left.next)];
            left.end = right.end;
            left.id = found->result;
            left.next = right.next;
            right.alive = false;
            if (left.next >= 0) symbols[static_cast<std::size_t>(left.next)].previous = position;
            if (left.previous >= 0) {
                if (const Merge* before = pairAt(left.previous)) created.push_back({before->rank, left.previous});
            }
            if (const Merge* after = pairAt(position)) created.push_back({after->rank, position});
        }
        for (const Candidate& candidate : created) {
            heap.push_back(candidate);
            std::push_heap(heap.begin(), heap.end(), std::greater<>{});
        }
    }

    std::vector<std::string_view> out;
    for (std::int32_t i = symbols.empty() ? -1 : 0; i >= 0; i = symbols[static_cast<std::size_t>(i)].next) {
        const Symbol& symbol = symbols[static_cast<std::size_t>(i)];
        out.push_back(token.substr(symbol.start, symbol.end - symbol.start));
    }
    return out;
}

std::string BPETokenizer::bpe(std::string_view token) const {
    std::string joined;
    for (std::string_view symbol : mergedSymbols(token)) {
        if (!joined.empty()) joined += ' ';
        joined.append(symbol);
    }
    return joined;
}

std::vector<std::string> BPETokenizer::tokenize(std::string_view text) const {
    std::vector<std::string> out;
    if (text.empty()) return out;
    auto keep = [&](std::string_view symbol) {
        if (symbol.empty()) return;
        auto found = tokensToIds_.find(symbol);
        bool known = found != tokensToIds_.end() && (!special_.unknownTokenId || found->second != *special_.unknownTokenId);
        if (known) {
            out.emplace_back(symbol);
        } else {
            std::vector<std::string> bytes = hexaEncode(symbol);
            out.insert(out.end(), std::make_move_iterator(bytes.begin()), std::make_move_iterator(bytes.end()));
        }
    };
    // Joining the symbols with spaces and splitting at spaces again, as the
    // merge loop's text form does, also splits symbols that hold a space.
    for (std::string_view symbol : mergedSymbols(text)) {
        std::size_t start = 0;
        for (std::size_t space = symbol.find(' '); space != std::string_view::npos; space = symbol.find(' ', start)) {
            keep(symbol.substr(start, space - start));
            start = space + 1;
        }
        keep(symbol.substr(start));
    }
    return out;
}

std::vector<std::string> BPETokenizer::hexaEncode(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string& piece : matchedTexts(text, byteLevelPattern())) {
        for (char byte : piece) out.push_back(fmt::format("<0x{:02X}>", static_cast<unsigned char>(byte)));
    }
    return out;
}

std::optional<int> BPETokenizer::convertTokenToId(std::string_view token) const {
    auto found = tokensToIds_.find(token);
    if (found == tokensToIds_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> BPETokenizer::convertIdToToken(int id) const {
    auto found = idsToTokens_.find(id);
    if (found == idsToTokens_.end()) return std::nullopt;
    return found->second;
}

}  // namespace hollowfen::tokenizers
