#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/IGDiagnostics.hpp"

using namespace quillary;

namespace {

InstagramAccount account(const std::string& id, AccountHealthStatus status, bool active = true) {
    InstagramAccount result;
    result.accountId = id;
    result.healthStatus = status;
    result.isActive = active;
    return result;
}

TEST(IGDiagnostics, EmptyPoolIsHealthy) {
    const auto report = IGDiagnostics::assemble({});
    EXPECT_TRUE(report.healthy);
    EXPECT_TRUE(report.accounts.empty());
    EXPECT_EQ(report.summary(), "Instagram: no accounts in the pool.");
}

TEST(IGDiagnostics, TransientAndInactiveAccountsCountAsHealthy) {
    auto busy = account("busy", AccountHealthStatus::transient);
    busy.failedAttempts = 3;
    busy.lastHealthCheckAt = "2024-03-05T07:08:09Z";
    const auto report = IGDiagnostics::assemble({busy, account("spare", AccountHealthStatus::ok, false)});

    EXPECT_TRUE(report.healthy);
    EXPECT_EQ(report.accounts[0],
              (IGDiagnosticsReport::AccountLine{"busy", "transient", "2024-03-05T07:08:09Z", 3, true}));
    EXPECT_EQ(report.summary(),
              "Instagram account pool (2 account(s)) \u2014 healthy:\n"
              "  ! busy  status=transient  active=true  failedAttempts=3  lastCheck=2024-03-05T07:08:09Z\n"
              "  \u00B7 spare  status=ok  active=false  failedAttempts=0  lastCheck=\u2014");
}

TEST(IGDiagnostics, AnAccountNeedingTheUserRaisesAttention) {
    for (auto status : {AccountHealthStatus::suspended, AccountHealthStatus::reauthNeeded}) {
        const auto report = IGDiagnostics::assemble({account("main", AccountHealthStatus::ok), account("x", status)});
        EXPECT_FALSE(report.healthy);
        const std::string summary = report.summary();
        EXPECT_EQ(summary.substr(0, summary.find('\n')),
                  "Instagram account pool (2 account(s)) \u2014 ATTENTION NEEDED:");
        EXPECT_NE(summary.find("  ! x  status=" + rawValue(status)), std::string::npos);
    }
}

}  // namespace
