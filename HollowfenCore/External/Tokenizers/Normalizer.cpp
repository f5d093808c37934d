#include "HollowfenCore/External/Tokenizers/Normalizer.hpp"

#include <optional>
#include <vector>

#include "HollowfenCore/External/Tokenizers/StringReplacePattern.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/UnicodeText.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"

namespace hollowfen::tokenizers {
namespace {

using NormalizerPointer = std::shared_ptr<const Normalizer>;
namespace unicode = platform::unicode;
using platform::unicode::nfkc;

class NormalizerSequence : public Normalizer {
public:
    explicit NormalizerSequence(std::vector<NormalizerPointer> normalizers) : normalizers_(std::move(normalizers)) {}
    std::string normalize(std::string_view text) const override {
        std::string out(text);
        for (const auto& normalizer : normalizers_) out = normalizer->normalize(out);
        return out;
    }

private:
    std::vector<NormalizerPointer> normalizers_;
};

class PrependNormalizer : public Normalizer {
public:
    explicit PrependNormalizer(std::string prepend) : prepend_(std::move(prepend)) {}
    std::string normalize(std::string_view text) const override { return prepend_ + std::string(text); }

private:
    std::string prepend_;
};

class ReplaceNormalizer : public Normalizer {
public:
    explicit ReplaceNormalizer(std::optional<StringReplacePattern> pattern) : pattern_(std::move(pattern)) {}
    std::string normalize(std::string_view text) const override {
        return pattern_ ? pattern_->apply(text) : std::string(text);
    }

private:
    std::optional<StringReplacePattern> pattern_;
};

// One stateless rewrite of the whole text.
class FunctionNormalizer : public Normalizer {
public:
    using Function = std::string (*)(std::string_view);
    explicit FunctionNormalizer(Function function) : function_(function) {}
    std::string normalize(std::string_view text) const override { return function_(text); }

private:
    Function function_;
};

std::string withoutCombiningAccents(std::string_view text) {
    std::u32string scalars = unicode::scalars(unicode::nfd(text));
    std::u32string kept;
    kept.reserve(scalars.size());
    for (char32_t c : scalars) {
        if (c < 0x300 || c > 0x36F) kept.push_back(c);
    }
    return unicode::utf8(kept);
}

std::string cleanedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::string_view character : characters(text)) {
        char32_t first = firstScalar(character);
        if (first == U'\t' || first == U'\n' || first == U'\r') out += ' ';
        else out.append(character);
    }
    return out;
}

std::string spacedChineseCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::string_view character : characters(text)) {
        if (isChineseScalar(firstScalar(character))) {
            out += ' ';
            out.append(character);
            out += ' ';
        } else {
            out.append(character);
        }
    }
    return out;
}

class BertNormalizer : public Normalizer {
public:
    explicit BertNormalizer(const Config& config)
        : shouldCleanText_(config["cleanText"].boolean(true)),
          shouldHandleChineseChars_(config["handleChineseChars"].boolean(true)),
          shouldStripAccents_(config["stripAccents"].boolean(config["lowercase"].boolean(true))),
          shouldLowercase_(config["lowercase"].boolean(true)) {}

    std::string normalize(std::string_view text) const override {
        std::string out(text);
        if (shouldCleanText_) out = cleanedText(out);
        if (shouldHandleChineseChars_) out = spacedChineseCharacters(out);
        if (shouldStripAccents_) out = withoutCombiningAccents(out);
        if (shouldLowercase_) out = unicode::lowercased(out);
        return out;
    }

private:
    bool shouldCleanText_;
    bool shouldHandleChineseChars_;
    bool shouldStripAccents_;
    bool shouldLowercase_;
};

bool isDroppedByPrecompiled(char32_t c) {
    return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) || c == 0x7F || c == 0x8F || c == 0x9F;
}

bool isSpacedByPrecompiled(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xC || c == 0xD || c == 0x1680 || (c >= 0x200B && c <= 0x200F) || c == 0x2028 ||
           c == 0x2029 || c == 0x2581 || c == 0xFEFF || c == 0xFFFD;
}

// NFKC would turn the full-width tilde into "~"; the tilde keeps its place.
std::string precompiled(std::string_view text) {
    constexpr char32_t kFullWidthTilde = 0xFF5E;
    std::u32string cleaned;
    for (char32_t c : unicode::scalars(text)) {
        if (isDroppedByPrecompiled(c)) continue;
        cleaned.push_back(isSpacedByPrecompiled(c) ? U' ' : c);
    }
    if (cleaned.find(kFullWidthTilde) == std::u32string::npos) return nfkc(unicode::utf8(cleaned));
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t tilde = cleaned.find(kFullWidthTilde, start);
        out += nfkc(unicode::utf8(std::u32string_view(cleaned).substr(start, tilde - start)));
        if (tilde == std::u32string::npos) break;
        unicode::appendUTF8(out, kFullWidthTilde);
        start = tilde + 1;
    }
    return out;
}

class StripNormalizer : public Normalizer {
public:
    explicit StripNormalizer(const Config& config)
        : leftStrip_(config["stripLeft"].boolean(true)), rightStrip_(config["stripRight"].boolean(true)) {}

    std::string normalize(std::string_view text) const override {
        std::vector<std::string_view> chars = characters(text);
        std::size_t first = 0;
        std::size_t last = chars.size();
        auto isSpace = [&](std::size_t i) { return unicode::isWhitespaceScalar(firstScalar(chars[i])); };
        if (leftStrip_) {
            while (first < last && isSpace(first)) ++first;
        }
        if (rightStrip_) {
            while (last > first && isSpace(last - 1)) --last;
        }
        std::string out;
        for (std::size_t i = first; i < last; ++i) out.append(chars[i]);
        return out;
    }

private:
    bool leftStrip_;
    bool rightStrip_;
};

NormalizerPointer sequence(const Config& config) {
    Config members = config["normalizers"];
    if (!members.isArray()) throw TokenizerDataError("No normalizers in Sequence");
    std::vector<NormalizerPointer> normalizers;
    for (const Config& member : members.elements()) {
        if (auto normalizer = NormalizerFactory::fromConfig(member)) normalizers.push_back(std::move(normalizer));
    }
    return std::make_shared<NormalizerSequence>(std::move(normalizers));
}

NormalizerPointer function(FunctionNormalizer::Function f) { return std::make_shared<FunctionNormalizer>(f); }

}  // namespace

NormalizerPointer NormalizerFactory::fromConfig(const Config& config) {
    auto type = config["type"].string();
    if (!type) return nullptr;
    if (*type == "Sequence") return sequence(config);
    if (*type == "Prepend") return std::make_shared<PrependNormalizer>(config["prepend"].string().value_or(""));
    if (*type == "Replace") return std::make_shared<ReplaceNormalizer>(StringReplacePattern::from(config));
    if (*type == "Lowercase") return function([](std::string_view t) { return unicode::lowercased(t); });
    if (*type == "NFD") return function([](std::string_view t) { return unicode::nfd(t); });
    if (*type == "NFC") return function([](std::string_view t) { return unicode::nfc(t); });
    if (*type == "NFKD") return function([](std::string_view t) { return unicode::nfkd(t); });
    if (*type == "NFKC") return function([](std::string_view t) { return nfkc(t); });
    if (*type == "Bert" || *type == "BertNormalizer") return std::make_shared<BertNormalizer>(config);
    if (*type == "Precompiled") return function(precompiled);
    // Deliberately form KC only: combining accents stay.
    if (*type == "StripAccents") return function([](std::string_view t) { return nfkc(t); });
    if (*type == "Strip") return std::make_shared<StripNormalizer>(config);
    throw TokenizerDataError("Unsupported Normalizer type: " + *type);
}

}  // namespace hollowfen::tokenizers
