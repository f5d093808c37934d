#include "Quillary/Launch/AppDataMigration.hpp"

#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Quillary/Launch/KeychainMigrationOperations.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace fs = std::filesystem;
using quillary::KeychainError;
using quillary::KeychainErrorKind;
using quillary::SecretBytes;
using quillary::app::AppDataMigration;
using quillary::app::MigrationResult;
using quillary::app::RealFileMigrationOperations;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The real file system, with a move that fails (another device) and reads
// of chosen files that fail.
class FailingMoveOperations : public RealFileMigrationOperations {
public:
    std::set<std::string> unreadable;

    void move(const fs::path& from, const fs::path& to) override {
        throw fs::filesystem_error("Invalid cross-device link", from, to, std::make_error_code(std::errc::cross_device_link));
    }
    void copyFile(const fs::path& from, const fs::path& to) override {
        if (unreadable.contains(from.filename().string())) {
            throw fs::filesystem_error("Permission denied", from, std::make_error_code(std::errc::permission_denied));
        }
        RealFileMigrationOperations::copyFile(from, to);
    }
};

struct Fixture {
    testsupport::TempDir home;
    fs::path newDir = home / "share" / "Quillary";
    fs::path oldDir = home / "share" / "Palimer";
    std::vector<std::string> log;

    AppDataMigration migration(std::shared_ptr<quillary::app::FileMigrationOperations> ops =
                                   std::make_shared<RealFileMigrationOperations>()) {
        return AppDataMigration(newDir, oldDir, std::move(ops), [this](const std::string& line) { log.push_back(line); });
    }
    bool logged(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
};

TEST(AppDataMigrationTest, OldFolderAloneIsMovedInOneStep) {
    Fixture f;
    writeFile(f.oldDir / "settings.yaml", "app_language: de\n");
    EXPECT_EQ(f.migration().runIfNeeded(), MigrationResult::of(MigrationResult::Kind::movedAtomically));
    EXPECT_FALSE(fs::exists(f.oldDir));
    EXPECT_EQ(readFile(f.newDir / "settings.yaml"), "app_language: de\n");
    EXPECT_TRUE(f.logged("Atomic move succeeded: " + f.oldDir.string() + " \u2192 " + f.newDir.string()));
}

TEST(AppDataMigrationTest, JunkTargetIsReplacedByTheOldFolder) {
    Fixture f;
    writeFile(f.newDir / ".DS_Store", "x");
    writeFile(f.oldDir / "state.sqlite", "db");
    EXPECT_EQ(f.migration().runIfNeeded(), MigrationResult::of(MigrationResult::Kind::movedAtomically));
    EXPECT_EQ(readFile(f.newDir / "state.sqlite"), "db");
    EXPECT_FALSE(fs::exists(f.newDir / ".DS_Store"));
}

TEST(AppDataMigrationTest, BothWithDataBackfillsOnlyMissingKnownFilesInNameOrder) {
    Fixture f;
    writeFile(f.newDir / "state.sqlite", "new db");
    writeFile(f.oldDir / "state.sqlite", "old db");
    writeFile(f.oldDir / "watchlist.yaml", "shows: []\n");
    writeFile(f.oldDir / "settings.yaml", "{}\n");
    EXPECT_EQ(f.migration().runIfNeeded(), MigrationResult::backfill({"settings.yaml", "watchlist.yaml"}));
    EXPECT_EQ(readFile(f.newDir / "state.sqlite"), "new db");
    EXPECT_TRUE(fs::exists(f.oldDir / "state.sqlite"));
    EXPECT_TRUE(f.logged("WARNING: Both legacy dir ("));
    EXPECT_EQ(MigrationResult::backfill({"settings.yaml", "watchlist.yaml"}).text(),
              "backfilled(files: [\"settings.yaml\", \"watchlist.yaml\"])");
}

TEST(AppDataMigrationTest, NothingMissingIsAlreadyMigratedWithTheWarning) {
    Fixture f;
    writeFile(f.newDir / "state.sqlite", "new");
    writeFile(f.oldDir / "state.sqlite", "old");
    EXPECT_EQ(f.migration().runIfNeeded(), MigrationResult::of(MigrationResult::Kind::alreadyMigrated));
    EXPECT_TRUE(f.logged("WARNING: Both legacy dir ("));
}

TEST(AppDataMigrationTest, FailedMoveFallsBackToAVerifiedRecursiveCopy) {
    Fixture f;
    writeFile(f.oldDir / "state.sqlite", "db");
    writeFile(f.oldDir / "media" / "show" / "a.mp3", std::string(1000, 'a'));
    EXPECT_EQ(f.migration(std::make_shared<FailingMoveOperations>()).runIfNeeded(), MigrationResult::copied(true));
    EXPECT_EQ(readFile(f.newDir / "media" / "show" / "a.mp3").size(), 1000u);
    EXPECT_FALSE(fs::exists(f.oldDir));
    EXPECT_TRUE(f.logged("Copy-fallback succeeded. Removing legacy dir."));
    EXPECT_EQ(MigrationResult::copied(true).text(), "copiedFallback(success: true)");
}

TEST(AppDataMigrationTest, CopyWithAnUnreadableFileKeepsTheOldFolder) {
    Fixture f;
    writeFile(f.oldDir / "state.sqlite", "db");
    writeFile(f.oldDir / "settings.yaml", "{}\n");
    writeFile(f.oldDir / "watchlist.yaml", "shows: []\n");
    auto ops = std::make_shared<FailingMoveOperations>();
    ops->unreadable = {"settings.yaml"};
    EXPECT_EQ(f.migration(ops).runIfNeeded(), MigrationResult::copied(false));
    EXPECT_TRUE(fs::exists(f.oldDir / "settings.yaml"));
    EXPECT_TRUE(fs::exists(f.newDir / "state.sqlite"));
    EXPECT_TRUE(fs::exists(f.newDir / "watchlist.yaml"));
    EXPECT_TRUE(f.logged("Failed to copy settings.yaml: "));
    EXPECT_TRUE(f.logged("Copy-fallback had failures — leaving legacy dir intact to prevent data loss."));
}

TEST(AppDataMigrationTest, FreshInstallCreatesTheFolderAndLeavesAnOldFolderWithoutData) {
    Fixture f;
    writeFile(f.oldDir / "notes.txt", "not ours");
    EXPECT_EQ(f.migration().runIfNeeded(), MigrationResult::of(MigrationResult::Kind::freshInstall));
    EXPECT_TRUE(fs::is_directory(f.newDir));
    EXPECT_TRUE(fs::exists(f.oldDir / "notes.txt"));
    EXPECT_EQ(MigrationResult::of(MigrationResult::Kind::freshInstall).text(), "freshInstall");
}

TEST(AppDataMigrationTest, EmptyCurrentFolderIsAlreadyMigratedNotFresh) {
    Fixture f;
    fs::create_directories(f.newDir);
    EXPECT_EQ(f.migration().runIfNeeded(), MigrationResult::of(MigrationResult::Kind::alreadyMigrated));
    EXPECT_TRUE(f.logged("Quillary data dir exists (empty/no real data) at "));
}

// Two services of items, failing where a test asks.
class FakeKeychain : public quillary::app::KeychainMigrationOperations {
public:
    std::map<std::string, SecretBytes> legacy;
    std::map<std::string, SecretBytes> current;
    std::set<std::string> failingWrites;
    bool enumerationFails = false;

    std::vector<std::pair<std::string, SecretBytes>> enumerateLegacyAccounts() override {
        if (enumerationFails) throw KeychainError(KeychainErrorKind::unexpectedStatus, 3, "keyring locked");
        return {legacy.begin(), legacy.end()};
    }
    void writeNew(const SecretBytes& data, const std::string& account) override {
        if (failingWrites.contains(account)) throw KeychainError(KeychainErrorKind::unexpectedStatus, 5, "denied");
        current[account] = data;
    }
    void deleteLegacy(const std::string& account) override { legacy.erase(account); }
    bool newServiceHasItems() override { return !current.empty(); }
};

TEST(AppDataMigrationKeychainTest, MovesEachItemAndKeepsOnesWhoseWriteFailed) {
    Fixture f;
    FakeKeychain keychain;
    keychain.legacy = {{"a", {1}}, {"b", {2}}, {"c", {3}}};
    keychain.failingWrites = {"b"};
    f.migration().migrateKeychainIfNeeded(keychain);
    EXPECT_EQ(keychain.current, (std::map<std::string, SecretBytes>{{"a", {1}}, {"c", {3}}}));
    EXPECT_EQ(keychain.legacy, (std::map<std::string, SecretBytes>{{"b", {2}}}));
    EXPECT_TRUE(f.logged("Found 3 legacy Keychain item(s) to migrate."));
    EXPECT_TRUE(f.logged("Keychain migration error for account 'b': denied"));
}

TEST(AppDataMigrationKeychainTest, StopsWhenTheNewServiceHasItemsOrTheKeyringFails) {
    Fixture f;
    FakeKeychain migrated;
    migrated.legacy = {{"a", {1}}};
    migrated.current = {{"z", {9}}};
    f.migration().migrateKeychainIfNeeded(migrated);
    EXPECT_EQ(migrated.legacy.size(), 1u);
    FakeKeychain locked;
    locked.enumerationFails = true;
    f.migration().migrateKeychainIfNeeded(locked);
    EXPECT_TRUE(f.logged("Keychain already migrated (new service has items) — skipping re-migration."));
    EXPECT_TRUE(f.logged("Keychain migration enumeration failed: keyring locked"));
}

}  // namespace
