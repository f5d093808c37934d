#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// Unicode normal forms of UTF-8 text (invalid bytes become U+FFFD).
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
std::string nfkc(std::string_view text);
std::string nfkd(std::string_view text);

// Diacritic-insensitive folding: canonical decomposition, every nonspacing
// mark removed, then recomposed. "Ü" becomes "U"; "ß" and "ø" stay, as they
// carry no combining mark.
std::string foldDiacritics(std::string_view text);

}  // namespace platform::unicode
