#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Quillary/Launch/FileMigrationOperations.hpp"
#include "Quillary/Launch/MigrationResult.hpp"

namespace quillary::app {

class KeychainMigrationOperations;

// Brings the former product's (Palimer's) data folder and keychain items
// into the current ones at launch. Never throws: every outcome is a log line
// and a result. The old folder goes away only by a move or after a copy in
// which every file was verified; nothing in a folder that already holds real
// data is overwritten.
class AppDataMigration {
public:
    using Logger = std::function<void(const std::string&)>;

    static constexpr const char* legacyDirName = "Palimer";
    static constexpr const char* newDirName = "Quillary";
    static constexpr const char* legacyKeychainService = "com.palimer.instagram";
    static constexpr const char* newKeychainService = "com.quillary.instagram";
    static const std::set<std::string>& knownDataFiles();

    // The default logger writes each message as an INFO line of "Migration".
    AppDataMigration(std::filesystem::path newDataDir, std::filesystem::path legacyDataDir,
                     std::shared_ptr<FileMigrationOperations> fileOps = std::make_shared<RealFileMigrationOperations>(),
                     Logger logger = defaultLogger());

    MigrationResult runIfNeeded();
    void migrateKeychainIfNeeded(KeychainMigrationOperations& keychain);

    static Logger defaultLogger();

private:
    bool hasRealData(const std::filesystem::path& folder);
    std::set<std::string> knownFileNames(const std::filesystem::path& folder);
    std::vector<std::string> backfillMissingKnownFiles();
    MigrationResult migrateFromLegacy();
    bool copyWithVerification(const std::filesystem::path& from, const std::filesystem::path& to);
    bool copyOneFile(const std::filesystem::path& from, const std::filesystem::path& to);

    std::filesystem::path newDataDir_;
    std::filesystem::path legacyDataDir_;
    std::shared_ptr<FileMigrationOperations> fileOps_;
    Logger logger_;
};

}  // namespace quillary::app
