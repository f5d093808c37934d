#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// Without the Unicode space separators and tabs at both ends; line breaks
// stay. This is what "blank" means for the records' texts.
std::string trimmingWhitespace(std::string_view text);
// Without any Unicode white space at both ends, line breaks included.
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// Empty once trimmed of spaces and tabs.
bool isBlank(std::string_view text);

}  // namespace platform::unicode
