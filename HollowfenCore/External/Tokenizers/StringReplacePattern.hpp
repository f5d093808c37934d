#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "HollowfenCore/External/Tokenizers/Config.hpp"
#include "Platform/Unicode/Regex.hpp"

namespace hollowfen::tokenizers {

// The replacement of a Replace normalizer or decoder: a regular expression
// with a `$n` template, or a literal text with its replacement.
class StringReplacePattern {
public:
    // None when `content` is not a string or the entry's `pattern` holds
    // neither `String` nor `Regex`; throws TokenizerDataError when the
    // regular expression does not compile.
    static std::optional<StringReplacePattern> from(const Config& config);

    std::string apply(std::string_view text) const;

private:
    StringReplacePattern(std::shared_ptr<const platform::unicode::Regex> regex, std::string pattern, std::string replacement);

    std::shared_ptr<const platform::unicode::Regex> regex_;
    std::string pattern_;
    std::string replacement_;
};

}  // namespace hollowfen::tokenizers
