#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// Full Unicode case mapping in the root locale (UTF-8 in and out).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// Full Unicode case folding, for comparing texts without case: "Straße"
// and "STRASSE" both give "strasse".
std::string caseFolded(std::string_view text);

}  // namespace platform::unicode
