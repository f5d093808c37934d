#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::unicode {

// The user-perceived characters (extended grapheme clusters) of a text.
std::vector<std::string> graphemeClusters(std::string_view text);

// Whether a character (one grapheme cluster) is a letter or a number: its
// first scalar is a letter of any script or has a numeric value.
bool isLetterOrNumber(std::string_view character);

}  // namespace platform::unicode
