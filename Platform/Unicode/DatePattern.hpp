#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace platform::unicode {

// Reads `text` with an ICU date pattern (for example "EEE, d MMM yyyy
// HH:mm:ss zzz") in the fixed English POSIX locale, GMT standing in for a
// pattern without a zone. Only a reading that covers the whole text counts.
std::optional<std::chrono::system_clock::time_point> parseDate(std::string_view text, std::string_view pattern);

}  // namespace platform::unicode
