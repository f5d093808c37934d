#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// Conversions between UTF-8 and UTF-16; invalid sequences and lone
// surrogates become U+FFFD.
std::u16string toUTF16(std::string_view text);
std::string toUTF8(std::u16string_view text);

}  // namespace platform::unicode
