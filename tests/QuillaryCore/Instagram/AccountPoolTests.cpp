#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/AccountRecovery.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using platform::sqlite::Value;

namespace {

InstagramAccount makeAccount(const std::string& id, std::int64_t position, std::int64_t stage = 0,
                             bool active = true) {
    InstagramAccount account;
    account.accountId = id;
    account.poolPosition = position;
    account.warmupStage = stage;
    account.isActive = active;
    return account;
}

std::vector<std::string> ids(const std::vector<InstagramAccount>& accounts) {
    std::vector<std::string> result;
    for (const auto& account : accounts) result.push_back(account.accountId);
    return result;
}

class AccountPoolTest : public statetest::StateStoreTest {
protected:
    std::optional<InstagramAccount> stored(const std::string& id) {
        for (const auto& account : AccountPool::all(store)) {
            if (account.accountId == id) return account;
        }
        return std::nullopt;
    }
};

TEST_F(AccountPoolTest, EmptyPoolHasNoPrimary) {
    EXPECT_TRUE(AccountPool::all(store).empty());
    EXPECT_FALSE(AccountPool::hasAnyAccounts(store));
    EXPECT_FALSE(AccountPool::activePrimary(store));
}

TEST_F(AccountPoolTest, BackupsAloneGiveNoPrimary) {
    AccountPool::add(makeAccount("b1", 1), store);
    AccountPool::add(makeAccount("b2", 2), store);
    AccountPool::add(makeAccount("off", 0, 0, false), store);
    EXPECT_TRUE(AccountPool::hasAnyAccounts(store));
    EXPECT_FALSE(AccountPool::activePrimary(store));
}

TEST_F(AccountPoolTest, ListsByPositionAndRoundTripsEveryField) {
    InstagramAccount primary = makeAccount("main", 0, 2);
    primary.isNew = false;
    primary.healthStatus = AccountHealthStatus::transient;
    primary.lastHealthCheckAt = "2024-03-05T07:08:09Z";
    primary.failedAttempts = 4;
    primary.followedProfiles = {"nasa", "gülnur"};
    AccountPool::add(makeAccount("backup-2", 2), store);
    AccountPool::add(primary, store);
    AccountPool::add(makeAccount("backup-1", 1), store);

    EXPECT_EQ(ids(AccountPool::all(store)), (std::vector<std::string>{"main", "backup-1", "backup-2"}));
    EXPECT_EQ(AccountPool::activePrimary(store), primary);
    EXPECT_EQ(row("SELECT followed_profiles FROM instagram_account_pool WHERE account_id = 'main'")
                  ->text("followed_profiles"),
              "[\"nasa\",\"gülnur\"]");
}

TEST_F(AccountPoolTest, AddOverExistingKeepsLabelLastUseAndCredentials) {
    AccountPool::add(makeAccount("a", 0), store);
    AccountPool::setLabel("a", "Work", store);
    AccountPool::touchLastUsed("a", "2024-03-05T07:08:09Z", store);
    AccountPool::setCredsSpec("a", "harvested", std::nullopt, "Agent/1", store);

    InstagramAccount changed = makeAccount("a", 1, 3);
    changed.healthStatus = AccountHealthStatus::suspended;
    AccountPool::add(changed, store);

    auto account = stored("a");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->poolPosition, 1);
    EXPECT_EQ(account->warmupStage, 3);
    EXPECT_EQ(account->healthStatus, AccountHealthStatus::suspended);
    EXPECT_EQ(account->label, "Work");
    EXPECT_EQ(account->lastUsedAt, "2024-03-05T07:08:09Z");
    EXPECT_EQ(store.instagram().instagramAccountCredsSpec("a"),
              (InstagramCredsSpec{"harvested", std::nullopt, "Agent/1"}));

    AccountPool::setLabel("a", std::nullopt, store);
    EXPECT_FALSE(stored("a")->label);
    AccountPool::remove("a", store);
    EXPECT_FALSE(AccountPool::hasAnyAccounts(store));
}

TEST_F(AccountPoolTest, HandlesThatAreNotUTF8AreRefusedBeforeWriting) {
    InstagramAccount account = makeAccount("a", 0);
    account.followedProfiles = {"bad\xFF"};
    EXPECT_THROW(AccountPool::add(account, store), StateStoreError);
    EXPECT_FALSE(AccountPool::hasAnyAccounts(store));
}

TEST_F(AccountPoolTest, FailuresCountUntilHealthIsOkAgain) {
    AccountPool::add(makeAccount("a", 0), store);
    EXPECT_EQ(AccountPool::incrementFailure("a", store), 1);
    EXPECT_EQ(AccountPool::incrementFailure("a", store), 2);

    AccountPool::markHealth("a", AccountHealthStatus::transient, "2024-03-05T07:00:00Z", store);
    auto account = stored("a");
    EXPECT_EQ(account->healthStatus, AccountHealthStatus::transient);
    EXPECT_EQ(account->failedAttempts, 2);
    EXPECT_EQ(account->lastHealthCheckAt, "2024-03-05T07:00:00Z");

    AccountPool::markHealth("a", AccountHealthStatus::reauthNeeded, "2024-03-05T08:00:00Z", store);
    EXPECT_EQ(stored("a")->failedAttempts, 2);

    AccountPool::markHealth("a", AccountHealthStatus::ok, "2024-03-05T09:00:00Z", store);
    account = stored("a");
    EXPECT_EQ(account->healthStatus, AccountHealthStatus::ok);
    EXPECT_EQ(account->failedAttempts, 0);
    EXPECT_EQ(account->lastHealthCheckAt, "2024-03-05T09:00:00Z");
}

TEST_F(AccountPoolTest, OperationsOnAnUnknownAccountChangeNothing) {
    EXPECT_EQ(AccountPool::incrementFailure("ghost", store), 1);
    AccountPool::markHealth("ghost", AccountHealthStatus::ok, "2024-03-05T09:00:00Z", store);
    AccountPool::recordFollow("ghost", "nasa", store);
    AccountPool::touchLastUsed("ghost", "2024-03-05T09:00:00Z", store);
    EXPECT_FALSE(AccountPool::hasAnyAccounts(store));
}

TEST_F(AccountPoolTest, RecordFollowKeepsEachHandleOnceAndRepairsBadJSON) {
    AccountPool::add(makeAccount("a", 0), store);
    AccountPool::recordFollow("a", "nasa", store);
    AccountPool::recordFollow("a", "esa", store);
    AccountPool::recordFollow("a", "nasa", store);
    EXPECT_EQ(stored("a")->followedProfiles, (std::vector<std::string>{"nasa", "esa"}));

    sql("UPDATE instagram_account_pool SET followed_profiles = '{not json' WHERE account_id = 'a'");
    EXPECT_TRUE(stored("a")->followedProfiles.empty());
    AccountPool::recordFollow("a", "jaxa", store);
    EXPECT_EQ(stored("a")->followedProfiles, (std::vector<std::string>{"jaxa"}));
}

TEST_F(AccountPoolTest, ReadsOddStoredValuesLeniently) {
    sql("INSERT INTO instagram_account_pool (account_id, pool_position, is_new, is_active, health_status, "
        "followed_profiles) VALUES ('odd', 0, 2, 2, 'locked', '[1, 2]')");
    auto account = stored("odd");
    ASSERT_TRUE(account);
    EXPECT_FALSE(account->isNew);
    EXPECT_FALSE(account->isActive);
    EXPECT_EQ(account->healthStatus, AccountHealthStatus::ok);
    EXPECT_TRUE(account->followedProfiles.empty());
    EXPECT_FALSE(AccountPool::activePrimary(store));
}

TEST_F(AccountPoolTest, FailoverWithoutActivePrimaryChangesNothing) {
    AccountPool::add(makeAccount("off", 0, 0, false), store);
    AccountPool::add(makeAccount("b1", 1, 2), store);
    const auto before = AccountPool::all(store);
    EXPECT_FALSE(AccountPool::failover(store));
    EXPECT_EQ(AccountPool::all(store), before);
}

TEST_F(AccountPoolTest, FailoverWithoutBackupSuspendsThePrimary) {
    AccountPool::add(makeAccount("main", 0), store);
    AccountPool::add(makeAccount("b-off", 1, 3, false), store);
    EXPECT_FALSE(AccountPool::failover(store));
    auto main = stored("main");
    EXPECT_FALSE(main->isActive);
    EXPECT_EQ(main->healthStatus, AccountHealthStatus::suspended);
    EXPECT_FALSE(AccountPool::activePrimary(store));
}

TEST_F(AccountPoolTest, FailoverPromotesTheMostWarmedUpBackup) {
    AccountPool::add(makeAccount("main", 0, 3), store);
    AccountPool::add(makeAccount("stage1", 1, 1), store);
    AccountPool::add(makeAccount("stage2", 2, 2), store);

    auto promoted = AccountPool::failover(store);
    ASSERT_TRUE(promoted);
    EXPECT_EQ(promoted->accountId, "stage2");
    EXPECT_EQ(promoted->poolPosition, 0);
    EXPECT_EQ(AccountPool::activePrimary(store), promoted);
    EXPECT_EQ(stored("main")->poolPosition, 0);
    EXPECT_FALSE(stored("main")->isActive);
}

TEST_F(AccountPoolTest, RestoreAfterReauthClearsHealthCountAndPauseOnly) {
    using std::chrono::system_clock;
    const auto now = system_clock::now();
    AccountPool::add(makeAccount("a", 0), store);
    AccountPool::incrementFailure("a", store);
    AccountPool::markHealth("a", AccountHealthStatus::reauthNeeded, "2024-03-05T07:00:00Z", store);
    InstagramRateState::pauseForChallenge("a", store);
    InstagramRateState::setCooldown("a", now + std::chrono::minutes(30), store);

    AccountRecovery::restoreAfterReauth("a", "2024-03-05T08:00:00Z", store);

    auto account = stored("a");
    EXPECT_EQ(account->healthStatus, AccountHealthStatus::ok);
    EXPECT_EQ(account->failedAttempts, 0);
    EXPECT_EQ(account->lastHealthCheckAt, "2024-03-05T08:00:00Z");
    EXPECT_FALSE(InstagramRateState::isChallengePaused("a", store));
    EXPECT_TRUE(InstagramRateState::isInCooldown("a", now, store));
}

TEST(InstagramAccountWarmup, BudgetsByStage) {
    const std::pair<std::int64_t, std::optional<std::int64_t>> cases[] = {
        {0, 5}, {1, 20}, {2, 60}, {3, std::nullopt}, {7, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [stage, budget] : cases) EXPECT_EQ(InstagramAccount::dailyBudget(stage), budget) << stage;

    InstagramAccount account;
    account.warmupStage = 2;
    EXPECT_FALSE(account.isFullyWarmed());
    account.warmupStage = 3;
    EXPECT_TRUE(account.isFullyWarmed());
}

}  // namespace
