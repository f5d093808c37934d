#include "QuillaryCore/Instagram/InstagramRateState.hpp"

#include <algorithm>

#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {

using platform::sqlite::Connection;
using platform::sqlite::Value;

namespace {

constexpr std::int64_t kItemsPerRequest = 12;

// A new row made by a pause gets a day no spend will share, so the first
// spend starts a fresh count.
constexpr const char* kPauseRowDayKey = "1970-01-01";

}  // namespace

std::string InstagramRateState::dayKey(TimePoint time) { return TimeText::utcDay(time); }

void InstagramRateState::spend(const std::string& accountId, std::int64_t requests, TimePoint now,
                               StateStore& store) {
    store.dbQueue().write([&](Connection& db) {
        db.execute("INSERT INTO instagram_rate_state (account_id, day_key, requests_today, cooldown_until, "
                   "challenge_paused) VALUES (?, ?, ?, NULL, 0) ON CONFLICT(account_id) DO UPDATE SET "
                   "requests_today = CASE WHEN instagram_rate_state.day_key = excluded.day_key "
                   "THEN instagram_rate_state.requests_today + excluded.requests_today "
                   "ELSE excluded.requests_today END, day_key = excluded.day_key",
                   {Value(accountId), Value(dayKey(now)), Value(requests)});
    });
}

std::int64_t InstagramRateState::requestsToday(const std::string& accountId, TimePoint now, StateStore& store) {
    return store.dbQueue().read([&](Connection& db) -> std::int64_t {
        auto row = db.queryOne("SELECT day_key, requests_today FROM instagram_rate_state WHERE account_id = ?",
                               {Value(accountId)});
        if (!row) return 0;
        if (row->optionalText("day_key").value_or("") != dayKey(now)) return 0;
        return row->optionalInteger("requests_today").value_or(0);
    });
}

std::int64_t InstagramRateState::remainingBudget(const std::string& accountId, std::int64_t dailyBudget,
                                                 TimePoint now, StateStore& store) {
    return std::max<std::int64_t>(0, dailyBudget - requestsToday(accountId, now, store));
}

void InstagramRateState::setCooldown(const std::string& accountId, TimePoint until, StateStore& store) {
    store.dbQueue().write([&](Connection& db) {
        db.execute("INSERT INTO instagram_rate_state (account_id, day_key, requests_today, cooldown_until, "
                   "challenge_paused) VALUES (?, ?, 0, ?, 0) ON CONFLICT(account_id) DO UPDATE SET "
                   "cooldown_until = excluded.cooldown_until",
                   {Value(accountId), Value(dayKey(until)), Value(TimeText::utcSeconds(until))});
    });
}

bool InstagramRateState::isInCooldown(const std::string& accountId, TimePoint now, StateStore& store) {
    const auto stored = store.dbQueue().read([&](Connection& db) -> std::optional<std::string> {
        auto row = db.queryOne("SELECT cooldown_until FROM instagram_rate_state WHERE account_id = ?",
                               {Value(accountId)});
        if (!row) return std::nullopt;
        return row->optionalText("cooldown_until");
    });
    if (!stored) return false;
    auto until = TimeText::parse(*stored, TimeText::Accept::zonedWithFraction);
    if (!until) until = TimeText::parse(*stored, TimeText::Accept::zonedWholeSeconds);
    return until && *until > now;
}

void InstagramRateState::pauseForChallenge(const std::string& accountId, StateStore& store) {
    setChallengePaused(accountId, true, store);
}

void InstagramRateState::resumeFromChallenge(const std::string& accountId, StateStore& store) {
    setChallengePaused(accountId, false, store);
}

bool InstagramRateState::isChallengePaused(const std::string& accountId, StateStore& store) {
    return store.dbQueue().read([&](Connection& db) {
        auto row = db.queryOne("SELECT challenge_paused FROM instagram_rate_state WHERE account_id = ?",
                               {Value(accountId)});
        return row && row->optionalInteger("challenge_paused") == 1;
    });
}

std::int64_t InstagramRateState::estimatedRequests(std::int64_t itemCount) {
    const std::int64_t items = std::max<std::int64_t>(itemCount, 0);
    return std::max<std::int64_t>(1, (items + kItemsPerRequest - 1) / kItemsPerRequest);
}

void InstagramRateState::setChallengePaused(const std::string& accountId, bool paused, StateStore& store) {
    store.dbQueue().write([&](Connection& db) {
        db.execute("INSERT INTO instagram_rate_state (account_id, day_key, requests_today, cooldown_until, "
                   "challenge_paused) VALUES (?, ?, 0, NULL, ?) ON CONFLICT(account_id) DO UPDATE SET "
                   "challenge_paused = excluded.challenge_paused",
                   {Value(accountId), Value(std::string(kPauseRowDayKey)), Value(std::int64_t{paused ? 1 : 0})});
    });
}

}  // namespace quillary
