#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::unicode {

// The first `count` user-perceived characters (extended grapheme clusters) of
// a UTF-8 text; the whole text when it has no more than that.
std::string graphemePrefix(std::string_view text, std::size_t count);

}  // namespace platform::unicode
