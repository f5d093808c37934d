#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "Platform/Errors/Error.hpp"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace platform::unicode {

// One match: `start` and `length` in UTF-16 code units of the searched text;
// groups[0] is the whole match as UTF-8, groups[n] the n-th capture group
// (absent when that group took no part in the match).
struct RegexMatch {
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::vector<std::optional<std::string>> groups;
    bool operator==(const RegexMatch&) const = default;
};

class RegexError : public platform::Error {
public:
    using platform::Error::Error;
};

// An ICU regular expression compiled once and safe to share between threads
// (each call makes its own matcher). Texts are UTF-8 in and out.
class Regex {
public:
    enum Options : unsigned { none = 0, caseInsensitive = 1u << 0 };

    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned options = none);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // Every match replaced by `replacement`, taken literally (no $1 groups).
    std::string replaceAllLiteral(std::string_view text, std::string_view replacement) const;
    bool search(std::string_view text) const;
    // True when the whole text matches, nothing before or after.
    bool matchesWhole(std::string_view text) const;
    // Every match, left to right and without overlap; an empty match moves
    // the search on by one position.
    std::vector<RegexMatch> findAll(std::u16string_view text) const;

    // `literal` with every metacharacter escaped, so that it matches itself.
    static std::string escapedPattern(std::string_view literal);
    // Every match replaced by an ICU template, where $1 names the first group.
    std::string replaceAll(std::string_view text, std::string_view replacementTemplate) const;
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace platform::unicode
