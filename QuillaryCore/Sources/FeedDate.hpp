#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// How feed dates are read and written.
namespace quillary::FeedDate {

// Tries, on the trimmed text, the RFC 822 forms (with zone names), then
// RFC 3339, then ISO 8601; the first form that reads the whole text wins.
std::optional<std::chrono::system_clock::time_point> parse(std::string_view text);

// "yyyy-MM-dd'T'HH:mm:ss" in UTC, no zone designator: text order is time order.
std::string utcText(std::chrono::system_clock::time_point time);

}  // namespace quillary::FeedDate
