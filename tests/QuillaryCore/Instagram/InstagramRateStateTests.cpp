#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/InstagramRate.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using std::chrono::seconds;

namespace {

InstagramRateState::TimePoint at(const std::string& text) { return TimeText::parse(text).value(); }

class InstagramRateStateTest : public statetest::StateStoreTest {
protected:
    std::string storedDayKey(const std::string& id) {
        return row("SELECT day_key FROM instagram_rate_state WHERE account_id = ?", {platform::sqlite::Value(id)})
            ->text("day_key");
    }
};

TEST(InstagramRateStateDayKey, ChangesAtMidnightUTC) {
    EXPECT_EQ(InstagramRateState::dayKey(at("2024-03-05T23:30:00Z")), "2024-03-05");
    EXPECT_EQ(InstagramRateState::dayKey(at("2024-03-06T00:30:00Z")), "2024-03-06");
    EXPECT_EQ(InstagramRateState::dayKey(at("2024-03-06T00:30:00+02:00")), "2024-03-05");
}

TEST_F(InstagramRateStateTest, SpendAddsUpWithinADayAndRestartsOnTheNext) {
    InstagramRateState::spend("a", 2, at("2024-03-05T10:00:00Z"), store);
    InstagramRateState::spend("a", 3, at("2024-03-05T23:59:59Z"), store);
    EXPECT_EQ(InstagramRateState::requestsToday("a", at("2024-03-05T23:59:59Z"), store), 5);

    // Yesterday's count reads as 0 without being rewritten.
    EXPECT_EQ(InstagramRateState::requestsToday("a", at("2024-03-06T00:00:00Z"), store), 0);
    EXPECT_EQ(storedDayKey("a"), "2024-03-05");

    InstagramRateState::spend("a", 1, at("2024-03-06T00:00:00Z"), store);
    EXPECT_EQ(InstagramRateState::requestsToday("a", at("2024-03-06T12:00:00Z"), store), 1);
    EXPECT_EQ(InstagramRateState::requestsToday("other", at("2024-03-06T12:00:00Z"), store), 0);
}

TEST_F(InstagramRateStateTest, RemainingBudgetNeverGoesBelowZero) {
    const auto now = at("2024-03-05T10:00:00Z");
    EXPECT_EQ(InstagramRateState::remainingBudget("a", 5, now, store), 5);
    InstagramRateState::spend("a", 3, now, store);
    EXPECT_EQ(InstagramRateState::remainingBudget("a", 5, now, store), 2);
    InstagramRateState::spend("a", 4, now, store);
    EXPECT_EQ(InstagramRateState::remainingBudget("a", 5, now, store), 0);
}

TEST_F(InstagramRateStateTest, SpendLeavesPauseAndCooldownAlone) {
    const auto now = at("2024-03-05T10:00:00Z");
    InstagramRateState::pauseForChallenge("a", store);
    EXPECT_EQ(storedDayKey("a"), "1970-01-01");
    InstagramRateState::setCooldown("a", now + std::chrono::minutes(30), store);

    InstagramRateState::spend("a", 4, now, store);
    EXPECT_EQ(InstagramRateState::requestsToday("a", now, store), 4);
    EXPECT_TRUE(InstagramRateState::isChallengePaused("a", store));
    EXPECT_TRUE(InstagramRateState::isInCooldown("a", now, store));
}

TEST_F(InstagramRateStateTest, CooldownEndsWhenItsTimeHasPassed) {
    const auto now = at("2024-03-05T10:00:00Z");
    EXPECT_FALSE(InstagramRateState::isInCooldown("a", now, store));

    InstagramRateState::setCooldown("a", now + seconds(1), store);
    EXPECT_EQ(row("SELECT cooldown_until FROM instagram_rate_state WHERE account_id = 'a'")->text("cooldown_until"),
              "2024-03-05T10:00:01Z");
    EXPECT_TRUE(InstagramRateState::isInCooldown("a", now, store));
    EXPECT_FALSE(InstagramRateState::isInCooldown("a", now + seconds(1), store));

    // A later setting replaces the end, even with an earlier one.
    InstagramRateState::setCooldown("a", now - seconds(60), store);
    EXPECT_FALSE(InstagramRateState::isInCooldown("a", now, store));
}

TEST_F(InstagramRateStateTest, StoredCooldownTextsAreReadLeniently) {
    const auto now = at("2024-03-05T10:00:00Z");
    const std::pair<const char*, bool> cases[] = {
        {"2024-03-05T10:00:00.500Z", true},
        {"2024-03-05T10:00:00Z", false},
        {"2024-03-05T12:00:00+02:00", false},
        {"2024-03-05T12:00:01+02:00", true},
        {"soon", false},
        {"", false},
    };
    for (const auto& [text, inCooldown] : cases) {
        sql("INSERT INTO instagram_rate_state (account_id, day_key, cooldown_until) VALUES ('a', '2024-03-05', ?) "
            "ON CONFLICT(account_id) DO UPDATE SET cooldown_until = excluded.cooldown_until",
            {platform::sqlite::Value(std::string(text))});
        EXPECT_EQ(InstagramRateState::isInCooldown("a", now, store), inCooldown) << text;
    }
}

TEST_F(InstagramRateStateTest, ChallengePauseStaysUntilResumed) {
    EXPECT_FALSE(InstagramRateState::isChallengePaused("a", store));
    InstagramRateState::pauseForChallenge("a", store);
    EXPECT_TRUE(InstagramRateState::isChallengePaused("a", store));
    // No amount of time lifts it; only a resume does.
    InstagramRateState::spend("a", 1, at("2030-01-01T00:00:00Z"), store);
    EXPECT_TRUE(InstagramRateState::isChallengePaused("a", store));
    InstagramRateState::resumeFromChallenge("a", store);
    EXPECT_FALSE(InstagramRateState::isChallengePaused("a", store));
    EXPECT_EQ(InstagramRateState::requestsToday("a", at("2030-01-01T00:00:00Z"), store), 1);
}

TEST(InstagramRateStateEstimate, OneRequestPerTwelveItemsAtLeastOne) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 1}, {1, 1}, {12, 1}, {13, 2},
                                                           {24, 2}, {25, 3}, {40, 4}, {-5, 1}};
    for (const auto& [items, requests] : cases) {
        EXPECT_EQ(InstagramRateState::estimatedRequests(items), requests) << items;
    }
}

TEST(InstagramRatePresets, RangesAndDownloaderArguments) {
    EXPECT_EQ(baseRange(InstagramRate::careful), (SecondsRange{10.0, 20.0}));
    EXPECT_EQ(sleepRequestArgument(InstagramRate::careful), "10.0-20.0");
    EXPECT_EQ(sleepRequestArgument(InstagramRate::normal), "6.0-12.0");
    EXPECT_EQ(sleepRequestArgument(InstagramRate::brisk), "4.0-8.0");
    for (auto rate : allInstagramRates) EXPECT_EQ(instagramRate(rawValue(rate)), rate);
    EXPECT_FALSE(instagramRate("Normal"));
}

}  // namespace
