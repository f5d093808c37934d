// Each account's request budget and pauses, table instagram_rate_state.
#include "QuillaryCore/State/InstagramRepository.hpp"

namespace quillary {

using platform::sqlite::Connection;
using platform::sqlite::Value;

void InstagramRepository::spendRequests(const std::string& accountId, const std::string& dayKey,
                                        std::int64_t requests) {
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO instagram_rate_state (account_id, day_key, requests_today, cooldown_until, "
            "challenge_paused) VALUES (?, ?, ?, NULL, 0) ON CONFLICT(account_id) DO UPDATE SET "
            "requests_today = CASE WHEN instagram_rate_state.day_key = excluded.day_key "
            "THEN instagram_rate_state.requests_today + excluded.requests_today "
            "ELSE excluded.requests_today END, day_key = excluded.day_key",
            {Value(accountId), Value(dayKey), Value(requests)});
    });
}

std::int64_t InstagramRepository::requestsOnDay(const std::string& accountId, const std::string& dayKey) {
    return queue().read([&](Connection& db) -> std::int64_t {
        auto row = db.queryOne("SELECT day_key, requests_today FROM instagram_rate_state WHERE account_id = ?",
                               {Value(accountId)});
        if (!row) return 0;
        if (row->optionalText("day_key").value_or("") != dayKey) return 0;
        return row->optionalInteger("requests_today").value_or(0);
    });
}

void InstagramRepository::setCooldownUntil(const std::string& accountId, const std::string& dayKey,
                                           const std::string& untilText) {
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO instagram_rate_state (account_id, day_key, requests_today, cooldown_until, "
            "challenge_paused) VALUES (?, ?, 0, ?, 0) ON CONFLICT(account_id) DO UPDATE SET "
            "cooldown_until = excluded.cooldown_until",
            {Value(accountId), Value(dayKey), Value(untilText)});
    });
}

std::optional<std::string> InstagramRepository::cooldownUntil(const std::string& accountId) {
    return queue().read([&](Connection& db) -> std::optional<std::string> {
        auto row =
            db.queryOne("SELECT cooldown_until FROM instagram_rate_state WHERE account_id = ?", {Value(accountId)});
        if (!row) return std::nullopt;
        return row->optionalText("cooldown_until");
    });
}

void InstagramRepository::setChallengePaused(const std::string& accountId, const std::string& dayKey, bool paused) {
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO instagram_rate_state (account_id, day_key, requests_today, cooldown_until, "
            "challenge_paused) VALUES (?, ?, 0, NULL, ?) ON CONFLICT(account_id) DO UPDATE SET "
            "challenge_paused = excluded.challenge_paused",
            {Value(accountId), Value(dayKey), Value(std::int64_t{paused ? 1 : 0})});
    });
}

bool InstagramRepository::isChallengePaused(const std::string& accountId) {
    return queue().read([&](Connection& db) {
        auto row =
            db.queryOne("SELECT challenge_paused FROM instagram_rate_state WHERE account_id = ?", {Value(accountId)});
        return row && row->optionalInteger("challenge_paused") == 1;
    });
}

}  // namespace quillary
