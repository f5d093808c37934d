#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace quillary {

// Per-feed polling back-off, and the reader of time texts that the rest of
// the system shares.
class FeedBackoff {
public:
    // Reads, in this order, the first form that covers the whole text:
    //   2024-03-05T07:08:09.123Z   (fraction and zone: Z or ±HH:MM)
    //   2024-03-05T07:08:09+01:00  (zone, no fraction)
    //   2024-03-05T07:08:09.123456 (fraction, read as UTC)
    //   2024-03-05T07:08:09        (read as UTC)
    // Fractions of 1 to 9 digits are kept to the nanosecond. Anything else,
    // including an impossible date such as 30 February, gives no value.
    static std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text);
    // Only the internet date-time form with a zone (Z or ±HH:MM): with a
    // fraction of seconds, or with whole seconds only.
    static std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text,
                                                                                      bool withFractionalSeconds);
};

}  // namespace quillary
