#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

class StateStore;

// Per-feed polling back-off, and the reader of time texts that the rest of
// the system shares. The state of a feed is a group of meta keys in
// state.sqlite, each a prefix followed by the show's slug, so it survives
// restarts and every reader of the database sees it. Every operation is a
// series of separate database calls; the first that fails throws its error
// and leaves the keys written so far.
class FeedBackoff {
public:
    static constexpr const char* failCountPrefix = "feed_fail_count:";
    static constexpr const char* backoffUntilPrefix = "feed_backoff_until:";
    static constexpr const char* healthPrefix = "feed_health:";
    static constexpr const char* failCategoryPrefix = "feed_fail_category:";
    static constexpr const char* failMessagePrefix = "feed_fail_message:";
    static constexpr const char* failAtPrefix = "feed_fail_at:";

    // Whether polls of the feed are refused at `now`: a stored back-off end
    // strictly after it. No, empty or unreadable end: not backed off.
    static bool inBackoff(const std::string& showSlug, StateStore& store, std::chrono::system_clock::time_point now);
    // Back to healthy: count "0", health "ok", every other key empty.
    static void onSuccess(const std::string& showSlug, StateStore& store);
    // Counts one more failure in a row and, from the third on, backs the
    // feed off from `now`. Returns the new count.
    static std::int64_t onFailure(const std::string& showSlug, StateStore& store,
                                  std::chrono::system_clock::time_point now);
    // A failure that will not heal by itself (a refused address): counts
    // as at least the third, so the feed is backed off at once.
    static std::int64_t onPermanentFailure(const std::string& showSlug, StateStore& store,
                                           std::chrono::system_clock::time_point now);
    // How long a feed with `failureCount` failures in a row is backed off:
    // nothing below 3, one day at 3, three days at 4, seven days from 5.
    static std::chrono::seconds backoffDuration(std::int64_t failureCount);

    // The stored form of a back-off end, in UTC with microseconds:
    // "2026-03-01T12:00:00.250000+00:00".
    static std::string isoISO8601(std::chrono::system_clock::time_point time);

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
