#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::unicode {

// White space here is every character with the Unicode White_Space property:
// blanks, tabs, line breaks and the wide and narrow spaces of other scripts.

// The text without white space at either end (UTF-8 in and out).
std::string trimmedWhitespace(std::string_view text);
// The pieces between white-space characters; each separator ends a piece, so
// runs of separators give empty pieces.
std::vector<std::string> splitAtWhitespace(std::string_view text);

}  // namespace platform::unicode
