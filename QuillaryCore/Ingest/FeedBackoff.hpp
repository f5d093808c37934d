#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quillary {

class StateStore;

// Per-feed polling back-off. The state of a feed is a group of meta keys in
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
};

}  // namespace quillary
