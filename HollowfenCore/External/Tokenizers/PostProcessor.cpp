#include "HollowfenCore/External/Tokenizers/PostProcessor.hpp"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/UnicodeText.hpp"
#include "Platform/Unicode/Characters.hpp"

namespace hollowfen::tokenizers {
namespace {

using PostProcessorPointer = std::shared_ptr<const PostProcessor>;
using Tokens = std::vector<std::string>;
using OptionalTokens = std::optional<Tokens>;

void append(Tokens& out, const Tokens& more) { out.insert(out.end(), more.begin(), more.end()); }

class TemplateProcessing : public PostProcessor {
public:
    explicit TemplateProcessing(const Config& config) {
        if (!config["single"].isArray()) throw TokenizerDataError("Missing `single` processor configuration");
        if (!config["pair"].isArray()) throw TokenizerDataError("Missing `pair` processor configuration");
        single_ = *config["single"].json();
        pair_ = *config["pair"].json();
    }

    Tokens postProcess(Tokens tokens, const OptionalTokens& tokensPair, bool addSpecialTokens) const override {
        const nlohmann::json& items = tokensPair ? pair_ : single_;
        Tokens out;
        for (const Config& item : Config(items).elements()) {
            if (auto special = item["SpecialToken"]["id"].string()) {
                if (addSpecialTokens) out.push_back(*special);
                continue;
            }
            auto sequence = item["Sequence"]["id"].string();
            if (sequence == "A") append(out, tokens);
            else if (sequence == "B" && tokensPair) append(out, *tokensPair);
        }
        return out;
    }
    PostProcessorType type() const override { return PostProcessorType::templateProcessing; }

private:
    nlohmann::json single_;
    nlohmann::json pair_;
};

class ByteLevelPostProcessor : public PostProcessor {
public:
    Tokens postProcess(Tokens tokens, const OptionalTokens&, bool) const override { return tokens; }
    PostProcessorType type() const override { return PostProcessorType::byteLevel; }
};

// The text of a [text, id] pair; the id is only checked.
std::optional<std::string> specialToken(const Config& config) {
    std::vector<Config> parts = config.elements();
    if (parts.size() != 2) return std::nullopt;
    auto text = parts[0].string();
    auto id = parts[1].integer();
    if (!text || !id || *id < 0 || *id > UINT32_MAX) return std::nullopt;
    return text;
}

struct SeparatorAndClass {
    std::string sep;
    std::string cls;
};

SeparatorAndClass separatorAndClass(const Config& config) {
    auto sep = specialToken(config["sep"]);
    if (!sep) throw TokenizerDataError("Missing `sep` processor configuration");
    auto cls = specialToken(config["cls"]);
    if (!cls) throw TokenizerDataError("Missing `cls` processor configuration");
    return {*sep, *cls};
}

class BertProcessing : public PostProcessor {
public:
    explicit BertProcessing(const Config& config) : tokens_(separatorAndClass(config)) {}

    Tokens postProcess(Tokens tokens, const OptionalTokens& tokensPair, bool addSpecialTokens) const override {
        if (!addSpecialTokens) {
            if (tokensPair) append(tokens, *tokensPair);
            return tokens;
        }
        Tokens out{tokens_.cls};
        append(out, tokens);
        out.push_back(tokens_.sep);
        if (tokensPair && !tokensPair->empty()) {
            append(out, *tokensPair);
            out.push_back(tokens_.sep);
        }
        return out;
    }
    PostProcessorType type() const override { return PostProcessorType::bertProcessing; }

private:
    SeparatorAndClass tokens_;
};

bool isSpaceOrTab(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

class RobertaProcessing : public PostProcessor {
public:
    explicit RobertaProcessing(const Config& config)
        : tokens_(separatorAndClass(config)),
          trimOffset_(config["trimOffset"].boolean(true)),
          addPrefixSpace_(config["addPrefixSpace"].boolean(true)) {}

    // Special tokens are always added, whatever the flag says.
    Tokens postProcess(Tokens tokens, const OptionalTokens& tokensPair, bool) const override {
        Tokens out{tokens_.cls};
        append(out, trimmed(tokens));
        out.push_back(tokens_.sep);
        if (tokensPair && !tokensPair->empty()) {
            out.push_back(tokens_.sep);
            append(out, trimmed(*tokensPair));
            out.push_back(tokens_.sep);
        }
        return out;
    }
    PostProcessorType type() const override { return PostProcessorType::robertaProcessing; }

private:
    Tokens trimmed(const Tokens& tokens) const {
        if (!trimOffset_) return tokens;
        Tokens out;
        out.reserve(tokens.size());
        for (const std::string& token : tokens) out.push_back(addPrefixSpace_ ? squeezedEnds(token) : strippedBlanks(token));
        return out;
    }

    // At most one white-space character stays at each end.
    static std::string squeezedEnds(const std::string& text) {
        std::vector<std::string_view> chars = characters(text);
        auto isSpace = [](std::string_view c) { return platform::unicode::isWhitespaceScalar(firstScalar(c)); };
        std::size_t first = 0;
        while (first + 1 < chars.size() && isSpace(chars[first]) && isSpace(chars[first + 1])) ++first;
        std::size_t last = chars.size();
        while (last >= first + 2 && isSpace(chars[last - 1]) && isSpace(chars[last - 2])) --last;
        std::string out;
        for (std::size_t i = first; i < last; ++i) out.append(chars[i]);
        return out;
    }

    static std::string strippedBlanks(const std::string& text) {
        std::vector<std::string_view> chars = characters(text);
        auto isBlank = [](std::string_view c) { return isSpaceOrTab(firstScalar(c)); };
        std::size_t first = 0;
        std::size_t last = chars.size();
        while (first < last && isBlank(chars[first])) ++first;
        while (last > first && isBlank(chars[last - 1])) --last;
        std::string out;
        for (std::size_t i = first; i < last; ++i) out.append(chars[i]);
        return out;
    }

    SeparatorAndClass tokens_;
    bool trimOffset_;
    bool addPrefixSpace_;
};

class SequenceProcessing : public PostProcessor {
public:
    explicit SequenceProcessing(std::vector<PostProcessorPointer> processors) : processors_(std::move(processors)) {}

    Tokens postProcess(Tokens tokens, const OptionalTokens& tokensPair, bool addSpecialTokens) const override {
        for (std::size_t i = 0; i < processors_.size(); ++i) {
            tokens = processors_[i]->postProcess(std::move(tokens), i == 0 ? tokensPair : std::nullopt, addSpecialTokens);
        }
        return tokens;
    }
    PostProcessorType type() const override { return PostProcessorType::sequence; }

private:
    std::vector<PostProcessorPointer> processors_;
};

PostProcessorPointer sequence(const Config& config) {
    Config members = config["processors"];
    if (!members.isArray()) throw TokenizerDataError("Missing `processors` configuration");
    std::vector<PostProcessorPointer> processors;
    for (const Config& member : members.elements()) {
        if (!member.isObject() || !member["type"].string()) continue;
        processors.push_back(PostProcessorFactory::fromConfig(member));
    }
    return std::make_shared<SequenceProcessing>(std::move(processors));
}

}  // namespace

PostProcessorPointer PostProcessorFactory::fromConfig(const Config& config) {
    auto type = config["type"].string();
    if (!type) return nullptr;
    if (*type == "TemplateProcessing") return std::make_shared<TemplateProcessing>(config);
    if (*type == "ByteLevel") return std::make_shared<ByteLevelPostProcessor>();
    if (*type == "RobertaProcessing") return std::make_shared<RobertaProcessing>(config);
    if (*type == "BertProcessing") return std::make_shared<BertProcessing>(config);
    if (*type == "Sequence") return sequence(config);
    throw TokenizerDataError("Unsupported PostProcessor type: " + *type);
}

}  // namespace hollowfen::tokenizers
