#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/AccountHealthClassifier.hpp"

using namespace quillary;

namespace {

struct ClassifyCase {
    std::string errorText;
    std::optional<int> httpStatus;
    AccountHealthStatus expected;
};

TEST(AccountHealthClassifier, ClassifiesFailureTexts) {
    using S = AccountHealthStatus;
    const ClassifyCase cases[] = {
        {"LOGIN REQUIRED", std::nullopt, S::reauthNeeded},
        {"LOGIN REQUIRED", 429, S::transient},
        {"", 401, S::ok},
        {"HTTP Error 401: Unauthorized", std::nullopt, S::reauthNeeded},
        {"error: login_required (checkpoint)", 400, S::reauthNeeded},
        {"Challenge: checkpoint_required", std::nullopt, S::reauthNeeded},
        {"Please log in to continue", std::nullopt, S::reauthNeeded},
        {"Two Factor authentication pending", std::nullopt, S::reauthNeeded},
        {"Session Expired", std::nullopt, S::reauthNeeded},
        {"account suspended; login required", std::nullopt, S::suspended},
        {"Your account has been disabled", std::nullopt, S::suspended},
        {"This content violates our Terms", std::nullopt, S::suspended},
        {"Account banned permanently", std::nullopt, S::suspended},
        {"429 Too Many Requests", std::nullopt, S::ok},
        {"connection reset by peer", std::nullopt, S::ok},
        {"", std::nullopt, S::ok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountHealthClassifier::classify(c.errorText, c.httpStatus), c.expected)
            << '"' << c.errorText << "\" status " << c.httpStatus.value_or(-1);
    }
}

TEST(AccountHealthClassifier, EscalatesAtItsThresholds) {
    using S = AccountHealthStatus;
    struct Case {
        S current;
        std::int64_t failedAttempts;
        S expected;
    };
    const Case cases[] = {
        {S::transient, 9, S::transient},      {S::transient, 10, S::reauthNeeded},
        {S::reauthNeeded, 2, S::reauthNeeded}, {S::reauthNeeded, 3, S::suspended},
        {S::ok, 100, S::ok},                  {S::suspended, 0, S::suspended},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountHealthClassifier::escalate(c.current, c.failedAttempts), c.expected)
            << rawValue(c.current) << " after " << c.failedAttempts;
    }
}

TEST(AccountHealthStatus, StoredTextsReadBackExactly) {
    for (auto status : allAccountHealthStatuses) EXPECT_EQ(accountHealthStatus(rawValue(status)), status);
    EXPECT_EQ(rawValue(AccountHealthStatus::reauthNeeded), "re_auth_needed");
    EXPECT_FALSE(accountHealthStatus("OK"));
    EXPECT_FALSE(accountHealthStatus("reauthNeeded"));
}

}  // namespace
