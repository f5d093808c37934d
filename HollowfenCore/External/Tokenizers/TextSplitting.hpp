#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Unicode/Regex.hpp"

namespace hollowfen::tokenizers {

// A stretch of UTF-8 text, as byte offsets [start, end).
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// What a split does with the separators it finds.
enum class SplitDelimiterBehavior { removed, isolated, mergedWithPrevious, mergedWithNext };

// The pattern of the text-splitting operations: an ICU regular expression,
// compiled once, or a literal text. Patterns run with ICU's time limit; a
// search that runs past it throws TokenizerEncodingError.
class SplitPattern {
public:
    // Throws platform::unicode::RegexError when the pattern does not compile.
    static SplitPattern regex(std::string_view pattern);
    static SplitPattern literal(std::string text);

    // The successive matches, left to right and without overlap. An empty
    // regular-expression match moves the search on by one scalar.
    std::vector<TextRange> ranges(std::string_view text) const;
    const std::string& source() const { return source_; }

private:
    SplitPattern(std::shared_ptr<const platform::unicode::Regex> regex, std::string source);

    std::shared_ptr<const platform::unicode::Regex> regex_;
    std::string source_;
};

// The texts of all matches; text between them is dropped.
std::vector<std::string> matchedTexts(std::string_view text, const SplitPattern& pattern);
// The non-empty stretches between matches, with each match as a piece of its
// own when `includeSeparators`.
std::vector<std::string> split(std::string_view text, const SplitPattern& pattern, bool includeSeparators);
std::vector<std::string> split(std::string_view text, const SplitPattern& pattern, SplitDelimiterBehavior behavior);
// The stretches between matches and, for each match, the text of the
// highest-numbered capture group that took part (the whole match when none
// did). A text without a match is the only piece, even when empty.
std::vector<std::string> splitAtCaptures(std::string_view text, const platform::unicode::Regex& regex,
                                         std::string_view source);

}  // namespace hollowfen::tokenizers
