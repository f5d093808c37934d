#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hollowfen::tokenizers {

// Byte offsets where the user-perceived characters (extended grapheme
// clusters) of valid UTF-8 text begin, followed by the text's length: a text
// of n characters gives n + 1 offsets.
std::vector<std::size_t> characterBoundaries(std::string_view text);

}  // namespace hollowfen::tokenizers
