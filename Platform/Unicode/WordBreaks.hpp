#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::unicode {

// The words of a text as ICU's word-break rules for a locale ("ja", "th",
// "en") find them, dictionary-based for scripts written without spaces:
// [start, end) byte ranges of the UTF-8 text, in order. Runs of spaces and
// punctuation between words are not words.
std::vector<std::pair<std::size_t, std::size_t>> wordRanges(std::string_view text, const char* localeIdentifier);

}  // namespace platform::unicode
