#pragma once

#include <string_view>

namespace quillary::StringDistance {

// Levenshtein distance over user-perceived characters, ignoring diacritics
// and letter case, exact up to `max`; any larger distance is max + 1.
int levenshtein(std::string_view a, std::string_view b, int max);

}  // namespace quillary::StringDistance
