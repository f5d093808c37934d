#pragma once

#include <string>
#include <string_view>
#include <vector>

// Byte-level splitting, trimming and joining of UTF-8 text. Separators and
// trim sets are ASCII, so no multi-byte character is ever cut.
namespace quillary::StringPieces {

inline constexpr std::string_view kBlanksAndTabs = " \t";
inline constexpr std::string_view kBlanksTabsAndCR = " \t\r";

// Every piece between separators, empty ones included.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);
std::string trim(std::string_view text, std::string_view characters);
// Trims every Unicode white-space scalar (blanks, tabs, line breaks, NBSP…).
std::string trimWhitespaceAndNewlines(std::string_view text);
std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement);

}  // namespace quillary::StringPieces
