#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// The bytes as valid UTF-8: every ill-formed sequence becomes U+FFFD.
std::string repairedUTF8(std::string_view bytes);
// True when the bytes hold no ill-formed sequence.
bool isValidUTF8(std::string_view bytes);

}  // namespace platform::unicode
