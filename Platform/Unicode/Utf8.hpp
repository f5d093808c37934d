#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// The bytes as valid UTF-8: every ill-formed sequence becomes U+FFFD.
std::string repairedUtf8(std::string_view bytes);

}  // namespace platform::unicode

namespace platform::unicode {

// The Unicode scalars of UTF-8 text; ill-formed bytes become U+FFFD.
std::u32string codePoints(std::string_view text);
std::string utf8(std::u32string_view scalars);
// A letter, mark or digit of any script.
bool isLetterMarkOrDigit(char32_t scalar);
// Compatibility decomposition (NFKD).
std::string compatibilityDecomposed(std::string_view text);

}  // namespace platform::unicode

namespace platform::unicode {

// Canonical composition (NFC), so canonically equivalent texts compare equal.
std::string canonicallyComposed(std::string_view text);

}  // namespace platform::unicode
