#pragma once

#include <string_view>

namespace platform::unicode {

// Compares two texts as the user's locale orders them, ignoring letter case
// and diacritics: negative, 0 or positive.
int compareIgnoringCaseAndDiacritics(std::string_view a, std::string_view b);

// Compares two texts as the user's locale orders them, letter case and
// diacritics included (the locale's default strength): negative, 0 or
// positive.
int compareInUserLocale(std::string_view a, std::string_view b);

}  // namespace platform::unicode
