#pragma once

#include <string>
#include <string_view>

namespace susurrant {

// The text without "<", "|" and ">" at either end; those inside stay.
std::string trimmingSpecialTokenCharacters(std::string_view text);
// Lower case, hyphens as spaces, no punctuation, single spaces, trimmed:
// the form in which two transcripts of the same words compare equal.
std::string normalized(std::string_view text);

}  // namespace susurrant
