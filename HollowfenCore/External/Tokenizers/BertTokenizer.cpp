#include "HollowfenCore/External/Tokenizers/BertTokenizer.hpp"

#include <algorithm>

#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerLimits.hpp"
#include "HollowfenCore/External/Tokenizers/UnicodeText.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"

namespace hollowfen::tokenizers {
namespace {

std::string canonical(std::string_view text) {
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(text) : platform::unicode::nfc(text);
}

// Space, tab and the other space separators; line breaks are not separators.
bool isHorizontalSpace(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isBertPunctuation(char32_t c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126) ||
           isPunctuationScalar(c);
}

void putId(TextMap<int>& vocab, const std::string& text, std::int64_t id) {
    if (id < 0 || id > TokenizerLimits::maxTokenId || text.size() > TokenizerLimits::maxTokenBytes) {
        throw TokenizerError::malformedVocab();
    }
    vocab[canonical(text)] = static_cast<int>(id);
}

TextMap<int> vocabulary(const Config& tokenizerData, const AddedTokenIds& addedTokens) {
    Config vocab = tokenizerData["model"]["vocab"];
    if (!vocab.isObject()) throw TokenizerError::missingVocab();
    if (vocab.json()->size() > TokenizerLimits::maxVocabularyEntries) throw TokenizerError::malformedVocab();
    TextMap<int> out;
    out.reserve(vocab.json()->size());
    for (const auto& [text, value] : vocab.json()->items()) {
        if (auto id = Config(value).integer()) putId(out, text, *id);
    }
    for (const Config& entry : tokenizerData["addedTokens"].elements()) {
        auto id = entry["id"].integer();
        auto content = entry["content"].string();
        if (id && content) putId(out, *content, *id);
    }
    for (const auto& [text, id] : addedTokens) putId(out, text, id);
    return out;
}

std::optional<int> lookup(const TextMap<int>& vocab, std::string_view text) {
    auto found = vocab.find(canonical(text));
    if (found == vocab.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::vector<std::string> BasicTokenizer::tokenize(std::string_view text) const {
    std::string folded = doLowerCase_ ? platform::unicode::foldDiacritics(text) : std::string(text);
    std::vector<std::string> words;
    std::string piece;
    for (std::string_view character : characters(folded)) {
        if (isHorizontalSpace(firstScalar(character))) {
            appendWords(words, piece);
            piece.clear();
        } else {
            piece.append(character);
        }
    }
    appendWords(words, piece);
    return words;
}

void BasicTokenizer::appendWords(std::vector<std::string>& words, std::string_view piece) const {
    if (piece.empty()) return;
    if (std::find(neverSplit_.begin(), neverSplit_.end(), piece) != neverSplit_.end()) {
        words.emplace_back(piece);
        return;
    }
    std::string cased = doLowerCase_ ? platform::unicode::lowercased(piece) : std::string(piece);
    std::string run;
    for (std::string_view character : characters(cased)) {
        if (!isBertPunctuation(firstScalar(character))) {
            run.append(character);
            continue;
        }
        if (!run.empty()) words.push_back(std::move(run));
        run.clear();
        words.emplace_back(character);
    }
    if (!run.empty()) words.push_back(std::move(run));
}

std::vector<std::string> WordpieceTokenizer::tokenize(std::string_view word) const {
    std::vector<std::string_view> chars = characters(word);
    if (chars.size() > maxInputCharsPerWord) return {std::string(unkToken)};
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < chars.size()) {
        std::optional<std::string> piece;
        std::size_t end = chars.size();
        for (; end > start; --end) {
            std::string candidate = start == 0 ? "" : "##";
            for (std::size_t i = start; i < end; ++i) candidate.append(chars[i]);
            if (lookup(vocab_, candidate)) {
                piece = std::move(candidate);
                break;
            }
        }
        if (!piece) return {std::string(unkToken)};
        pieces.push_back(std::move(*piece));
        start = end;
    }
    return pieces;
}

BertTokenizer::BertTokenizer(const Config& tokenizerConfig, const Config& tokenizerData, const AddedTokenIds& addedTokens)
    : vocab_(vocabulary(tokenizerData, addedTokens)),
      basicTokenizer_(tokenizerConfig["doLowerCase"].boolean(true)),
      wordpieceTokenizer_(vocab_),
      tokenizeChineseChars_(tokenizerConfig["handleChineseChars"].boolean(true)) {
    idsToTokens_.reserve(vocab_.size());
    for (const auto& [text, id] : vocab_) idsToTokens_.emplace(id, text);
    special_.unknownToken = std::string(WordpieceTokenizer::unkToken);
    special_.unknownTokenId = lookup(vocab_, WordpieceTokenizer::unkToken);
    // Only plain strings count here; an object entry leaves the token unset.
    special_.bosToken = tokenizerConfig["bosToken"].string();
    special_.eosToken = tokenizerConfig["eosToken"].string();
    if (special_.bosToken) special_.bosTokenId = lookup(vocab_, *special_.bosToken);
    if (special_.eosToken) special_.eosTokenId = lookup(vocab_, *special_.eosToken);
    special_.fuseUnknownTokens = tokenizerConfig["fuseUnk"].boolean(false);
}

std::vector<std::string> BertTokenizer::tokenize(std::string_view text) const {
    std::string spaced;
    if (tokenizeChineseChars_) {
        for (std::string_view character : characters(text)) {
            bool chinese = isChineseScalar(firstScalar(character));
            if (chinese) spaced += ' ';
            spaced.append(character);
            if (chinese) spaced += ' ';
        }
    } else {
        spaced = text;
    }
    std::vector<std::string> tokens;
    for (const std::string& word : basicTokenizer_.tokenize(spaced)) {
        std::vector<std::string> pieces = wordpieceTokenizer_.tokenize(word);
        tokens.insert(tokens.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    }
    return tokens;
}

std::optional<int> BertTokenizer::convertTokenToId(std::string_view token) const { return lookup(vocab_, token); }

std::optional<std::string> BertTokenizer::convertIdToToken(int id) const {
    auto found = idsToTokens_.find(id);
    if (found == idsToTokens_.end()) return std::nullopt;
    return found->second;
}

}  // namespace hollowfen::tokenizers
