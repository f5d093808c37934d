#include "HollowfenCore/External/Tokenizers/PreTokenizer.hpp"

#include <optional>

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/ByteTables.hpp"
#include "HollowfenCore/External/Tokenizers/TextSplitting.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerLimits.hpp"

namespace hollowfen::tokenizers {
namespace {

using PreTokenizerPointer = std::shared_ptr<const PreTokenizer>;

constexpr std::string_view kPunctuationPattern =
    R"([^\p{P}\u0021-\u002F\u003A-\u0040\u005B-\u0060\u007B-\u007E]+|[\p{P}\u0021-\u002F\u003A-\u0040\u005B-\u0060\u007B-\u007E]+)";
constexpr std::string_view kBertPattern =
    R"([^\s\p{P}\u0021-\u002F\u003A-\u0040\u005B-\u0060\u007B-\u007E]+|[\p{P}\u0021-\u002F\u003A-\u0040\u005B-\u0060\u007B-\u007E])";

// The fixed patterns compile once per process.
const SplitPattern& fixedPattern(std::string_view source) {
    static const SplitPattern punctuation = SplitPattern::regex(kPunctuationPattern);
    static const SplitPattern bert = SplitPattern::regex(kBertPattern);
    static const SplitPattern whitespace = SplitPattern::regex(R"(\S+)");
    static const SplitPattern digits = SplitPattern::regex(R"([^\d]+|\d+)");
    static const SplitPattern individualDigits = SplitPattern::regex(R"([^\d]+|\d)");
    for (const SplitPattern* pattern : {&punctuation, &bert, &whitespace, &digits, &individualDigits}) {
        if (pattern->source() == source) return *pattern;
    }
    return whitespace;
}

SplitPattern compiledPattern(const std::string& source) {
    if (source.size() > TokenizerLimits::maxPatternBytes) {
        throw TokenizerDataError(fmt::format("Cannot build regexp from a pattern of {} bytes; the limit is {}.", source.size(),
                                             TokenizerLimits::maxPatternBytes));
    }
    try {
        return SplitPattern::regex(source);
    } catch (const platform::unicode::RegexError&) {
        throw TokenizerDataError("Cannot build regexp from " + source);
    }
}

class PreTokenizerSequence : public PreTokenizer {
public:
    explicit PreTokenizerSequence(std::vector<PreTokenizerPointer> members) : members_(std::move(members)) {}
    std::vector<std::string> preTokenize(std::string_view text, unsigned options) const override {
        std::vector<std::string> pieces{std::string(text)};
        for (const auto& member : members_) pieces = member->PreTokenizer::preTokenize(pieces, options);
        return pieces;
    }

private:
    std::vector<PreTokenizerPointer> members_;
};

class ByteLevelPreTokenizer : public PreTokenizer {
public:
    explicit ByteLevelPreTokenizer(const Config& config)
        : addPrefixSpace_(config["addPrefixSpace"].boolean(false)),
          trimOffsets_(config["trimOffsets"].boolean(true)),
          useRegex_(config["useRegex"].boolean(true)) {}

    std::vector<std::string> preTokenize(std::string_view text, unsigned) const override {
        std::vector<std::string> pieces = useRegex_ ? matchedTexts(text, byteLevelPattern())
                                                    : std::vector<std::string>{std::string(text)};
        for (std::string& piece : pieces) {
            // Deliberately on every piece, not only the first.
            if (addPrefixSpace_ && (piece.empty() || piece.front() != ' ')) piece.insert(piece.begin(), ' ');
            piece = byteLevelEncoded(piece);
        }
        return pieces;
    }

private:
    bool addPrefixSpace_;
    bool trimOffsets_;  // read for completeness; it does not change the pieces
    bool useRegex_;
};

// The pieces are the pattern's matches; text it does not match is dropped.
class MatchingPreTokenizer : public PreTokenizer {
public:
    explicit MatchingPreTokenizer(std::string_view pattern) : pattern_(fixedPattern(pattern)) {}
    std::vector<std::string> preTokenize(std::string_view text, unsigned) const override {
        return matchedTexts(text, pattern_);
    }

private:
    const SplitPattern& pattern_;
};

class SplitPreTokenizer : public PreTokenizer {
public:
    explicit SplitPreTokenizer(const Config& config) : invert_(config["invert"].boolean(false)) {
        Config pattern = config["pattern"];
        if (auto literal = pattern["String"].string()) {
            pattern_ = SplitPattern::literal(*literal);
            isLiteral_ = true;
        } else if (auto expression = pattern["Regex"].string()) {
            pattern_ = compiledPattern(*expression);
        }
    }

    std::vector<std::string> preTokenize(std::string_view text, unsigned) const override {
        if (!pattern_) return {std::string(text)};
        // Only a literal pattern heeds `invert`; a regular expression always keeps its matches.
        return split(text, *pattern_, isLiteral_ ? !invert_ : true);
    }

private:
    std::optional<SplitPattern> pattern_;
    bool isLiteral_ = false;
    bool invert_;
};

class MetaspacePreTokenizer : public PreTokenizer {
public:
    enum class PrependScheme { first, never, always };

    explicit MetaspacePreTokenizer(const Config& config)
        : addPrefixSpace_(config["addPrefixSpace"].boolean(false)),
          replacement_(config["replacement"].string().value_or(" ")),
          stringReplacement_(config["strRep"].string().value_or(replacement_)),
          prependScheme_(scheme(config["prependScheme"].string())),
          pattern_(compiledPattern(replacement_)) {}

    std::vector<std::string> preTokenize(std::string_view text, unsigned options) const override {
        std::string replaced = withReplacedSpaces(text);
        std::string prefix;
        bool wantsPrefix = prependScheme_ == PrependScheme::always ||
                           (prependScheme_ == PrependScheme::first && (options & firstSection) != 0);
        if (addPrefixSpace_ && !replaced.starts_with(replacement_) && wantsPrefix) prefix = stringReplacement_;
        return split(prefix + replaced, pattern_, SplitDelimiterBehavior::mergedWithNext);
    }

private:
    static PrependScheme scheme(const std::optional<std::string>& text) {
        if (text == "first") return PrependScheme::first;
        if (text == "never") return PrependScheme::never;
        return PrependScheme::always;
    }

    std::string withReplacedSpaces(std::string_view text) const {
        std::string out;
        out.reserve(text.size() + 8);
        for (char c : text) {
            if (c == ' ') out += stringReplacement_;
            else out += c;
        }
        return out;
    }

    bool addPrefixSpace_;
    std::string replacement_;
    std::string stringReplacement_;
    PrependScheme prependScheme_;
    SplitPattern pattern_;
};

PreTokenizerPointer sequence(const Config& config) {
    Config members = config["pretokenizers"];
    if (!members.isArray()) throw TokenizerDataError("No pretokenizers in Sequence");
    std::vector<PreTokenizerPointer> preTokenizers;
    for (const Config& member : members.elements()) {
        if (auto preTokenizer = PreTokenizerFactory::fromConfig(member)) preTokenizers.push_back(std::move(preTokenizer));
    }
    return std::make_shared<PreTokenizerSequence>(std::move(preTokenizers));
}

}  // namespace

std::vector<std::string> PreTokenizer::preTokenize(const std::vector<std::string>& texts, unsigned options) const {
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        std::vector<std::string> pieces = preTokenize(std::string_view(text), options);
        out.insert(out.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    }
    return out;
}

PreTokenizerPointer PreTokenizerFactory::fromConfig(const Config& config) {
    auto type = config["type"].string();
    if (!type) return nullptr;
    if (*type == "Sequence") return sequence(config);
    if (*type == "ByteLevel") return std::make_shared<ByteLevelPreTokenizer>(config);
    if (*type == "Punctuation") return std::make_shared<MatchingPreTokenizer>(kPunctuationPattern);
    if (*type == "Digits") {
        bool individual = config["individualDigits"].boolean(false);
        return std::make_shared<MatchingPreTokenizer>(individual ? R"([^\d]+|\d)" : R"([^\d]+|\d+)");
    }
    if (*type == "Split") return std::make_shared<SplitPreTokenizer>(config);
    if (*type == "Whitespace" || *type == "WhitespaceSplit") return std::make_shared<MatchingPreTokenizer>(R"(\S+)");
    if (*type == "Metaspace") return std::make_shared<MetaspacePreTokenizer>(config);
    if (*type == "BertPreTokenizer") return std::make_shared<MatchingPreTokenizer>(kBertPattern);
    throw TokenizerDataError("Unsupported PreTokenizer type: " + *type);
}

}  // namespace hollowfen::tokenizers
