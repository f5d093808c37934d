#include "HollowfenCore/External/Tokenizers/PreTrainedTokenizer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/CharacterBoundaries.hpp"
#include "HollowfenCore/External/Tokenizers/TextSplitting.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerEncodingError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerLimits.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerModel.hpp"
#include "HollowfenCore/External/Tokenizers/UnicodeText.hpp"

namespace hollowfen::tokenizers {
namespace {

using platform::unicode::Regex;

struct AddedTokenPatternEntry {
    std::string content;
    bool lstrip = false;
    bool rstrip = false;
    std::size_t characters = 0;
};

std::vector<Config> addedTokenEntries(const Config& tokenizerData) {
    std::vector<Config> entries = tokenizerData["addedTokens"].elements();
    if (entries.size() > TokenizerLimits::maxAddedTokens) {
        throw TokenizerDataError(fmt::format("The tokenizer data lists {} added tokens; at most {} are accepted.",
                                             entries.size(), TokenizerLimits::maxAddedTokens));
    }
    for (const Config& entry : entries) {
        auto content = entry["content"].string();
        if (content && content->size() > TokenizerLimits::maxTokenBytes) {
            throw TokenizerDataError(fmt::format("An added token of the tokenizer data is {} bytes long; at most {} are accepted.",
                                                 content->size(), TokenizerLimits::maxTokenBytes));
        }
    }
    return entries;
}

// Longest content first, so "<x>1" wins over "<x>"; equal lengths keep file order.
std::string addedTokensPattern(const std::vector<Config>& entries) {
    std::vector<AddedTokenPatternEntry> patternEntries;
    for (const Config& entry : entries) {
        auto content = entry["content"].string();
        if (!entry.isObject() || !content) continue;
        patternEntries.push_back({*content, entry["lstrip"].boolean(false), entry["rstrip"].boolean(false),
                                  characterBoundaries(validUTF8(*content)).size() - 1});
    }
    std::stable_sort(patternEntries.begin(), patternEntries.end(),
                     [](const auto& a, const auto& b) { return a.characters > b.characters; });
    std::string pattern;
    for (const auto& entry : patternEntries) {
        if (!pattern.empty()) pattern += '|';
        if (entry.lstrip) pattern += R"(\s*)";
        pattern += '(' + Regex::escapedPattern(entry.content) + ')';
        if (entry.rstrip) pattern += R"(\s*)";
    }
    return pattern;
}

std::optional<Regex> compiledAddedTokens(const std::string& pattern) {
    if (pattern.empty()) return std::nullopt;
    try {
        return Regex(pattern);
    } catch (const platform::unicode::RegexError&) {
        return std::nullopt;
    }
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

PreTrainedTokenizer::PreTrainedTokenizer(const nlohmann::json& tokenizerConfig, const nlohmann::json& tokenizerData, bool strict)
    : tokenizerConfig_(tokenizerConfig) {
    Config config(tokenizerConfig_);
    Config data(tokenizerData);

    std::vector<Config> entries = addedTokenEntries(data);
    AddedTokenIds addedTokenIds;
    for (const Config& entry : entries) {
        auto id = entry["id"].integer();
        auto content = entry["content"].string();
        if (!id || !content) continue;
        if (*id < 0 || *id > TokenizerLimits::maxTokenId) throw TokenizerError::malformedVocab();
        addedTokenIds[*content] = static_cast<int>(*id);
        if (entry["special"].boolean(false)) specialTokens_[*content] = static_cast<int>(*id);
    }
    addedTokensPattern_ = addedTokensPattern(entries);
    addedTokensRegex_ = compiledAddedTokens(addedTokensPattern_);
    for (const auto& [content, id] : addedTokenIds) addedTokens_.insert(content);

    preTokenizer_ = PreTokenizerFactory::fromConfig(data["preTokenizer"]);
    normalizer_ = NormalizerFactory::fromConfig(data["normalizer"]);
    postProcessor_ = PostProcessorFactory::fromConfig(data["postProcessor"]);
    decoder_ = DecoderFactory::fromConfig(data["decoder"], &addedTokens_);
    cleanUpTokenizationSpaces_ = config["cleanUpTokenizationSpaces"].boolean(true);
    model_ = TokenizerModel::from(config, data, addedTokenIds, strict);
}

std::vector<std::string> PreTrainedTokenizer::tokenizeSection(const std::string& section, bool isFirst) const {
    if (addedTokens_.contains(section)) return {section};
    std::string normalized = normalizer_ ? normalizer_->normalize(section) : section;
    std::vector<std::string> pieces = preTokenizer_ ? preTokenizer_->preTokenize(normalized, isFirst ? unsigned{firstSection} : 0u)
                                                    : std::vector<std::string>{std::move(normalized)};
    std::vector<std::string> tokens;
    for (const std::string& piece : pieces) {
        std::vector<std::string> pieceTokens = model_->tokenize(piece);
        tokens.insert(tokens.end(), std::make_move_iterator(pieceTokens.begin()), std::make_move_iterator(pieceTokens.end()));
    }
    return tokens;
}

std::vector<std::string> PreTrainedTokenizer::tokenize(std::string_view text) const {
    std::string valid = validUTF8(text);
    std::vector<std::string> sections =
        addedTokensRegex_ ? splitAtCaptures(valid, *addedTokensRegex_, addedTokensPattern_) : std::vector<std::string>{valid};
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::vector<std::string> sectionTokens = fuseUnknown(tokenizeSection(sections[i], i == 0));
        tokens.insert(tokens.end(), std::make_move_iterator(sectionTokens.begin()), std::make_move_iterator(sectionTokens.end()));
    }
    return tokens;
}

std::optional<int> PreTrainedTokenizer::idOrUnknown(std::string_view token) const {
    if (auto id = model_->convertTokenToId(token)) return id;
    return model_->unknownTokenId();
}

std::vector<std::string> PreTrainedTokenizer::fuseUnknown(std::vector<std::string> tokens) const {
    if (!model_->fuseUnknownTokens()) return tokens;
    std::vector<std::string> out;
    bool previousUnknown = false;
    for (std::string& token : tokens) {
        bool unknown = idOrUnknown(token) == model_->unknownTokenId();
        if (!(unknown && previousUnknown)) out.push_back(std::move(token));
        previousUnknown = unknown;
    }
    return out;
}

std::vector<int> PreTrainedTokenizer::encode(std::string_view text, bool addSpecialTokens) const {
    std::vector<std::string> tokens = tokenize(text);
    if (postProcessor_) tokens = postProcessor_->postProcess(std::move(tokens), std::nullopt, addSpecialTokens);
    std::vector<int> ids;
    ids.reserve(tokens.size());
    for (const std::string& token : tokens) {
        auto id = idOrUnknown(token);
        if (!id) {
            throw TokenizerEncodingError(fmt::format(
                "The token \"{}\" is not in the tokenizer's vocabulary, and the tokenizer has no unknown token to stand for it.",
                token));
        }
        ids.push_back(*id);
    }
    return ids;
}

std::string PreTrainedTokenizer::decode(const std::vector<int>& tokens, bool skipSpecialTokens) const {
    std::unordered_set<int> skipped;
    if (skipSpecialTokens) {
        for (const auto& [content, id] : specialTokens_) skipped.insert(id);
    }
    std::vector<std::string> texts;
    texts.reserve(tokens.size());
    for (int id : tokens) {
        if (skipped.contains(id)) continue;
        if (auto text = model_->convertIdToToken(id)) texts.push_back(std::move(*text));
    }
    if (decoder_) texts = decoder_->decode(std::move(texts));
    std::string joined;
    for (const std::string& text : texts) joined += text;
    return cleanUp(std::move(joined));
}

std::string PreTrainedTokenizer::cleanUp(std::string text) const {
    if (!cleanUpTokenizationSpaces_) return text;
    static constexpr std::pair<std::string_view, std::string_view> replacements[] = {
        {" .", "."},   {" ?", "?"},   {" !", "!"},   {" ,", ","},   {" ' ", "'"},
        {" n't", "n't"}, {" 'm", "'m"}, {" 's", "'s"}, {" 've", "'ve"}, {" 're", "'re"},
    };
    for (const auto& [from, to] : replacements) replaceAll(text, from, to);
    return text;
}

std::optional<int> PreTrainedTokenizer::convertTokenToId(std::string_view token) const {
    return model_->convertTokenToId(token);
}

std::optional<std::string> PreTrainedTokenizer::convertIdToToken(int id) const { return model_->convertIdToToken(id); }

}  // namespace hollowfen::tokenizers
