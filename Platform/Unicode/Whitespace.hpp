#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::unicode {

// Without the Unicode space separators and tabs at both ends; line breaks
// stay. This is what "blank" means for the records' texts.
std::string trimmingWhitespace(std::string_view text);
// Without any Unicode white space at both ends, line breaks included.
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// The pieces between Unicode white-space characters; each separator ends a
// piece, so runs of separators give empty pieces.
std::vector<std::string> splitAtWhitespace(std::string_view text);
// The same at spaces and tabs only.
std::vector<std::string> splitAtBlanks(std::string_view text);
// Empty once trimmed of spaces and tabs.
bool isBlank(std::string_view text);

}  // namespace platform::unicode
