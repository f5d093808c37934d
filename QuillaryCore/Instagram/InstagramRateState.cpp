#include "QuillaryCore/Instagram/InstagramRateState.hpp"

#include <algorithm>

#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {

namespace {

constexpr std::int64_t kItemsPerRequest = 12;

// A new row made by a pause gets a day no spend will share, so the first
// spend starts a fresh count.
constexpr const char* kPauseRowDayKey = "1970-01-01";

}  // namespace

std::string InstagramRateState::dayKey(TimePoint time) { return TimeText::utcDay(time); }

void InstagramRateState::spend(const std::string& accountId, std::int64_t requests, TimePoint now,
                               StateStore& store) {
    store.instagram().spendRequests(accountId, dayKey(now), requests);
}

std::int64_t InstagramRateState::requestsToday(const std::string& accountId, TimePoint now, StateStore& store) {
    return store.instagram().requestsOnDay(accountId, dayKey(now));
}

std::int64_t InstagramRateState::remainingBudget(const std::string& accountId, std::int64_t dailyBudget,
                                                 TimePoint now, StateStore& store) {
    return std::max<std::int64_t>(0, dailyBudget - requestsToday(accountId, now, store));
}

void InstagramRateState::setCooldown(const std::string& accountId, TimePoint until, StateStore& store) {
    store.instagram().setCooldownUntil(accountId, dayKey(until), TimeText::utcSeconds(until));
}

bool InstagramRateState::isInCooldown(const std::string& accountId, TimePoint now, StateStore& store) {
    const auto stored = store.instagram().cooldownUntil(accountId);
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
    return store.instagram().isChallengePaused(accountId);
}

std::int64_t InstagramRateState::estimatedRequests(std::int64_t itemCount) {
    const std::int64_t items = std::max<std::int64_t>(itemCount, 0);
    return std::max<std::int64_t>(1, (items + kItemsPerRequest - 1) / kItemsPerRequest);
}

void InstagramRateState::setChallengePaused(const std::string& accountId, bool paused, StateStore& store) {
    store.instagram().setChallengePaused(accountId, kPauseRowDayKey, paused);
}

}  // namespace quillary
