#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// The time texts the system stores, one writer per stored form, and the one
// reader of all of them. Every writer prints UTC whatever the machine's time
// zone.
class TimeText {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // What `parse` accepts.
    enum class Accept {
        // Any stored form, in the order listed at `parse`.
        anyForm,
        // Only the internet date-time with a zone and a fraction of seconds.
        zonedWithFraction,
        // Only the internet date-time with a zone and whole seconds.
        zonedWholeSeconds,
    };

    // The calendar day "2024-03-05".
    static std::string utcDay(TimePoint time);
    // The calendar day in the machine's time zone, `daysLater` days on: for
    // comparing with the days a user picks, never for storing.
    static std::string localDay(TimePoint time, int daysLater = 0);
    // "2024-03-05T07:08:09Z"; finer parts are dropped, not rounded.
    static std::string utcSeconds(TimePoint time);
    // "2024-03-05T07:08:09.123Z"; finer parts are dropped, not rounded.
    static std::string utcMilliseconds(TimePoint time);
    // "2024-03-05T07:08:09+00:00"; finer parts are dropped, not rounded.
    static std::string utcSecondsWithOffset(TimePoint time);
    // "2026-03-01T12:00:00.250000+00:00", rounded to the microsecond.
    static std::string utcMicroseconds(TimePoint time);

    // Reads, in this order, the first form that covers the whole text:
    //   2024-03-05T07:08:09.123Z   (fraction and zone: Z or ±HH:MM)
    //   2024-03-05T07:08:09+01:00  (zone, no fraction)
    //   2024-03-05T07:08:09.123456 (fraction, read as UTC)
    //   2024-03-05T07:08:09        (read as UTC)
    // Fractions of 1 to 9 digits are kept to the nanosecond. Anything else,
    // including an impossible date such as 30 February, gives no value.
    static std::optional<TimePoint> parse(std::string_view text, Accept accept = Accept::anyForm);
};

}  // namespace quillary
