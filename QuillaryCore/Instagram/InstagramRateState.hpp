#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// Per-account request count for the current UTC day, a cooldown until a given
// time, and a challenge pause that stays until cleared; kept in the table
// instagram_rate_state. An account without a row reads as nothing spent, no
// cooldown and not paused; the first write creates its row. Database errors
// are thrown unchanged.
class InstagramRateState {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // "YYYY-MM-DD"; the day changes at midnight UTC.
    static std::string dayKey(TimePoint time);
    // One atomic statement: adds to the count of the day of `now`, or starts
    // the count over on another day. Cooldown and pause stay.
    static void spend(const std::string& accountId, std::int64_t requests, TimePoint now, StateStore& store);
    // 0 when the stored count belongs to another day.
    static std::int64_t requestsToday(const std::string& accountId, TimePoint now, StateStore& store);
    // Never below 0. Checking and then spending is not atomic.
    static std::int64_t remainingBudget(const std::string& accountId, std::int64_t dailyBudget, TimePoint now,
                                        StateStore& store);
    // Replaces any earlier end, also with an earlier one. Stored to the second.
    static void setCooldown(const std::string& accountId, TimePoint until, StateStore& store);
    // True while the stored end lies strictly after `now`; an unreadable end is no cooldown.
    static bool isInCooldown(const std::string& accountId, TimePoint now, StateStore& store);
    static void pauseForChallenge(const std::string& accountId, StateStore& store);
    static void resumeFromChallenge(const std::string& accountId, StateStore& store);
    static bool isChallengePaused(const std::string& accountId, StateStore& store);
    // What one listing of that many items costs: one request per 12 items, at least 1.
    static std::int64_t estimatedRequests(std::int64_t itemCount);

private:
    static void setChallengePaused(const std::string& accountId, bool paused, StateStore& store);
};

}  // namespace quillary
