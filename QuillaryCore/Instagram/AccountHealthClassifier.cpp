#include "QuillaryCore/Instagram/AccountHealthClassifier.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {
namespace {

constexpr std::array<std::string_view, 7> kSuspendedPhrases{
    "account disabled",   "account suspended",  "account banned",     "this account has been disabled",
    "your account has been disabled", "violates our terms", "permanently banned"};

constexpr std::array<std::string_view, 13> kReauthPhrases{
    "login required", "login_required", "not logged in", "401", "session expired", "session invalid",
    "session_invalid", "checkpoint_required", "checkpoint required", "two factor", "2fa",
    "authentication required", "please log in"};

template <std::size_t N>
bool containsAny(const std::string& text, const std::array<std::string_view, N>& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view phrase) { return text.find(phrase) != std::string::npos; });
}

}  // namespace

AccountHealthStatus AccountHealthClassifier::classify(std::string_view errorText, std::optional<int> httpStatus) {
    if (httpStatus == 429) return AccountHealthStatus::transient;
    const std::string text = platform::unicode::lowercased(errorText);
    if (containsAny(text, kSuspendedPhrases)) return AccountHealthStatus::suspended;
    if (containsAny(text, kReauthPhrases)) return AccountHealthStatus::reauthNeeded;
    return AccountHealthStatus::ok;
}

AccountHealthStatus AccountHealthClassifier::escalate(AccountHealthStatus current, std::int64_t failedAttempts) {
    switch (current) {
        case AccountHealthStatus::reauthNeeded:
            return failedAttempts >= reauthToSuspendedThreshold ? AccountHealthStatus::suspended : current;
        case AccountHealthStatus::transient:
            return failedAttempts >= transientToReauthThreshold ? AccountHealthStatus::reauthNeeded : current;
        case AccountHealthStatus::ok:
        case AccountHealthStatus::suspended:
            return current;
    }
    return current;
}

}  // namespace quillary
