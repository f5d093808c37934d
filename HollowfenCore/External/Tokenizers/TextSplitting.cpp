#include "HollowfenCore/External/Tokenizers/TextSplitting.hpp"

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/TokenizerEncodingError.hpp"
#include "Platform/Unicode/UTF16.hpp"

namespace hollowfen::tokenizers {
namespace {

using platform::unicode::Regex;
using platform::unicode::RegexError;
using platform::unicode::RegexMatch;

std::size_t scalarLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Turns UTF-16 offsets of ascending positions into byte offsets of the UTF-8 text.
class OffsetWalker {
public:
    explicit OffsetWalker(std::string_view text) : text_(text) {}

    std::size_t byteOffset(std::int32_t unitOffset) {
        while (unit_ < unitOffset && byte_ < text_.size()) {
            std::size_t length = scalarLength(static_cast<unsigned char>(text_[byte_]));
            byte_ += length;
            unit_ += length == 4 ? 2 : 1;
        }
        return byte_;
    }

private:
    std::string_view text_;
    std::size_t byte_ = 0;
    std::int32_t unit_ = 0;
};

std::vector<RegexMatch> allMatches(const Regex& regex, std::string_view source, std::u16string_view units) {
    try {
        return regex.findAll(units);
    } catch (const RegexError& error) {
        throw TokenizerEncodingError(fmt::format(
            "The tokenizer's pattern \"{}\" could not be applied to this text ({}); the tokenizer file may be faulty.",
            source, error.what()));
    }
}

std::vector<TextRange> literalRanges(std::string_view text, std::string_view literal) {
    std::vector<TextRange> out;
    if (literal.empty()) return out;
    for (std::size_t at = text.find(literal); at != std::string_view::npos; at = text.find(literal, at + literal.size())) {
        out.push_back({at, at + literal.size()});
    }
    return out;
}

void appendNonEmpty(std::vector<std::string>& out, std::string_view text, std::size_t start, std::size_t end) {
    if (end > start) out.emplace_back(text.substr(start, end - start));
}

}  // namespace

SplitPattern::SplitPattern(std::shared_ptr<const Regex> regex, std::string source)
    : regex_(std::move(regex)), source_(std::move(source)) {}

SplitPattern SplitPattern::regex(std::string_view pattern) {
    return SplitPattern(std::make_shared<const Regex>(pattern), std::string(pattern));
}

SplitPattern SplitPattern::literal(std::string text) { return SplitPattern(nullptr, std::move(text)); }

std::vector<TextRange> SplitPattern::ranges(std::string_view text) const {
    if (!regex_) return literalRanges(text, source_);
    std::u16string units = platform::unicode::toUTF16(text);
    std::vector<TextRange> out;
    OffsetWalker walker(text);
    for (const RegexMatch& match : allMatches(*regex_, source_, units)) {
        std::size_t start = walker.byteOffset(match.start);
        out.push_back({start, walker.byteOffset(match.start + match.length)});
    }
    return out;
}

std::vector<std::string> matchedTexts(std::string_view text, const SplitPattern& pattern) {
    std::vector<std::string> out;
    for (const TextRange& range : pattern.ranges(text)) out.emplace_back(text.substr(range.start, range.end - range.start));
    return out;
}

std::vector<std::string> split(std::string_view text, const SplitPattern& pattern, bool includeSeparators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (const TextRange& range : pattern.ranges(text)) {
        appendNonEmpty(out, text, start, range.start);
        if (includeSeparators) appendNonEmpty(out, text, range.start, range.end);
        start = range.end;
    }
    appendNonEmpty(out, text, start, text.size());
    return out;
}

std::vector<std::string> split(std::string_view text, const SplitPattern& pattern, SplitDelimiterBehavior behavior) {
    switch (behavior) {
    case SplitDelimiterBehavior::removed: return split(text, pattern, false);
    case SplitDelimiterBehavior::isolated: return split(text, pattern, true);
    case SplitDelimiterBehavior::mergedWithPrevious: {
        std::vector<std::string> out;
        std::size_t cut = 0;
        for (const TextRange& range : pattern.ranges(text)) {
            appendNonEmpty(out, text, cut, range.end);
            cut = range.end;
        }
        appendNonEmpty(out, text, cut, text.size());
        return out;
    }
    case SplitDelimiterBehavior::mergedWithNext: {
        std::vector<std::string> out;
        std::size_t cut = 0;
        for (const TextRange& range : pattern.ranges(text)) {
            if (range.start == 0) continue;
            appendNonEmpty(out, text, cut, range.start);
            cut = range.start;
        }
        appendNonEmpty(out, text, cut, text.size());
        return out;
    }
    }
    return {};
}

std::vector<std::string> splitAtCaptures(std::string_view text, const Regex& regex, std::string_view source) {
    std::u16string units = platform::unicode::toUTF16(text);
    std::vector<RegexMatch> matches = allMatches(regex, source, units);
    if (matches.empty()) return {std::string(text)};
    std::vector<std::string> out;
    OffsetWalker walker(text);
    std::size_t previousEnd = 0;
    for (const RegexMatch& match : matches) {
        std::size_t start = walker.byteOffset(match.start);
        std::size_t end = walker.byteOffset(match.start + match.length);
        appendNonEmpty(out, text, previousEnd, start);
        std::string piece = match.groups.empty() ? std::string() : match.groups[0].value_or("");
        for (std::size_t group = match.groups.size(); group-- > 1;) {
            if (match.groups[group]) {
                piece = *match.groups[group];
                break;
            }
        }
        out.push_back(std::move(piece));
        previousEnd = end;
    }
    appendNonEmpty(out, text, previousEnd, text.size());
    return out;
}

}  // namespace hollowfen::tokenizers
