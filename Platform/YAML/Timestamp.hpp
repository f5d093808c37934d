#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform::yaml {

// A YAML timestamp: "2024-03-05", or a date and a time joined by "T", "t" or
// blanks, with an optional fraction of a second and an optional zone ("Z" or
// an offset such as +01:00 or -5); without a zone the time is UTC.
std::optional<std::chrono::system_clock::time_point> parseTimestamp(std::string_view text);

// "2024-03-05T14:03:07Z", with ".250" before the "Z" only when the time has
// a fraction of a second (kept to the millisecond).
std::string formatTimestamp(std::chrono::system_clock::time_point time);

}  // namespace platform::yaml
