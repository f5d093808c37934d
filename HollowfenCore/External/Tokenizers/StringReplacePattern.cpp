#include "HollowfenCore/External/Tokenizers/StringReplacePattern.hpp"

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/TokenizerDataError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerEncodingError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerLimits.hpp"

namespace hollowfen::tokenizers {

using platform::unicode::Regex;

StringReplacePattern::StringReplacePattern(std::shared_ptr<const Regex> regex, std::string pattern, std::string replacement)
    : regex_(std::move(regex)), pattern_(std::move(pattern)), replacement_(std::move(replacement)) {}

std::optional<StringReplacePattern> StringReplacePattern::from(const Config& config) {
    auto content = config["content"].string();
    if (!content) return std::nullopt;
    Config pattern = config["pattern"];
    if (auto literal = pattern["String"].string()) return StringReplacePattern(nullptr, *literal, *content);
    auto expression = pattern["Regex"].string();
    if (!expression) return std::nullopt;
    if (expression->size() > TokenizerLimits::maxPatternBytes) {
        throw TokenizerDataError(fmt::format("Cannot build regexp from a pattern of {} bytes; the limit is {}.",
                                             expression->size(), TokenizerLimits::maxPatternBytes));
    }
    try {
        return StringReplacePattern(std::make_shared<const Regex>(*expression), *expression, *content);
    } catch (const platform::unicode::RegexError&) {
        throw TokenizerDataError("Cannot build regexp from " + *expression);
    }
}

std::string StringReplacePattern::apply(std::string_view text) const {
    if (regex_) {
        try {
            return regex_->replaceAll(text, replacement_);
        } catch (const platform::unicode::RegexError& error) {
            throw TokenizerEncodingError(fmt::format(
                "The tokenizer's pattern \"{}\" could not be applied to this text ({}); the tokenizer file may be faulty.",
                pattern_, error.what()));
        }
    }
    if (pattern_.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(pattern_); at != std::string_view::npos; at = text.find(pattern_, start)) {
        out.append(text.substr(start, at - start));
        out += replacement_;
        start = at + pattern_.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace hollowfen::tokenizers
