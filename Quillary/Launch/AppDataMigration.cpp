#include "Quillary/Launch/AppDataMigration.hpp"

#include <algorithm>

#include "Quillary/Launch/KeychainMigrationOperations.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"

namespace fs = std::filesystem;

namespace quillary::app {
namespace {

std::string sizeText(const std::optional<std::uintmax_t>& size) {
    return size ? std::to_string(*size) : "nil";
}

}  // namespace

const std::set<std::string>& AppDataMigration::knownDataFiles() {
    static const std::set<std::string> names{"state.sqlite", "settings.yaml", "watchlist.yaml"};
    return names;
}

AppDataMigration::AppDataMigration(fs::path newDataDir, fs::path legacyDataDir,
                                   std::shared_ptr<FileMigrationOperations> fileOps, Logger logger)
    : newDataDir_(std::move(newDataDir)),
      legacyDataDir_(std::move(legacyDataDir)),
      fileOps_(std::move(fileOps)),
      logger_(std::move(logger)) {}

AppDataMigration::Logger AppDataMigration::defaultLogger() {
    return [](const std::string& message) { Log::info("Migration", message); };
}

std::set<std::string> AppDataMigration::knownFileNames(const fs::path& folder) {
    std::set<std::string> found;
    try {
        for (const fs::path& child : fileOps_->contents(folder)) {
            const std::string name = child.filename().string();
            if (knownDataFiles().contains(name)) found.insert(name);
        }
    } catch (const std::exception&) {
        return {};
    }
    return found;
}

bool AppDataMigration::hasRealData(const fs::path& folder) { return !knownFileNames(folder).empty(); }

MigrationResult AppDataMigration::runIfNeeded() {
    const std::string newPath = newDataDir_.string();
    const std::string oldPath = legacyDataDir_.string();
    const bool newExists = fileOps_->directoryExists(newDataDir_);
    const bool oldExists = fileOps_->directoryExists(legacyDataDir_);
    const bool newReal = newExists && hasRealData(newDataDir_);
    const bool oldReal = oldExists && hasRealData(legacyDataDir_);
    if (newReal && oldExists) {
        logger_("WARNING: Both legacy dir (" + oldPath + ") and new dir (" + newPath + ") exist. " +
                "New dir has real data — legacy dir left untouched; manual inspection may be needed.");
        std::vector<std::string> copied = backfillMissingKnownFiles();
        if (copied.empty()) return MigrationResult::of(MigrationResult::Kind::alreadyMigrated);
        return MigrationResult::backfill(std::move(copied));
    }
    if (newExists && oldReal) {
        logger_("Empty/junk target dir found at " + newPath + " — removing it to replace with legacy data from " +
                oldPath + ".");
        try {
            fileOps_->remove(newDataDir_);
        } catch (const std::exception& error) {
            logger_(std::string("Could not remove empty target dir (") + error.what() +
                    "); will attempt copy fallback instead.");
        }
        return migrateFromLegacy();
    }
    if (newReal) {
        logger_("Quillary data dir already present with real data at " + newPath + " — no migration needed.");
        return MigrationResult::of(MigrationResult::Kind::alreadyMigrated);
    }
    if (newExists) {
        logger_("Quillary data dir exists (empty/no real data) at " + newPath +
                " and no legacy data found — treating as fresh install.");
        return MigrationResult::of(MigrationResult::Kind::alreadyMigrated);
    }
    if (oldReal) {
        logger_("Legacy data dir found at " + oldPath + " — migrating to " + newPath + ".");
        return migrateFromLegacy();
    }
    logger_("No existing data dir found — creating fresh " + newPath + ".");
    try {
        fileOps_->createDirectory(newDataDir_);
    } catch (const std::exception& error) {
        logger_(std::string("Failed to create new data dir: ") + error.what());
    }
    return MigrationResult::of(MigrationResult::Kind::freshInstall);
}

std::vector<std::string> AppDataMigration::backfillMissingKnownFiles() {
    const std::set<std::string> inOld = knownFileNames(legacyDataDir_);
    if (inOld.empty()) return {};
    const std::set<std::string> inNew = knownFileNames(newDataDir_);
    std::vector<std::string> missing;
    std::set_difference(inOld.begin(), inOld.end(), inNew.begin(), inNew.end(), std::back_inserter(missing));
    std::vector<std::string> copied;
    for (const std::string& name : missing) {
        try {
            fileOps_->copyFile(legacyDataDir_ / name, newDataDir_ / name);
            logger_("Backfilled missing data file into Quillary dir: " + name + " (copied from legacy " +
                    legacyDataDir_.string() + " — did not exist in " + newDataDir_.string() + ").");
            copied.push_back(name);
        } catch (const std::exception& error) {
            logger_("Failed to backfill missing data file '" + name + "' from legacy dir: " + error.what());
        }
    }
    return copied;
}

MigrationResult AppDataMigration::migrateFromLegacy() {
    try {
        fileOps_->move(legacyDataDir_, newDataDir_);
        logger_("Atomic move succeeded: " + legacyDataDir_.string() + " \u2192 " + newDataDir_.string());
        return MigrationResult::of(MigrationResult::Kind::movedAtomically);
    } catch (const std::exception& error) {
        logger_(std::string("Atomic move failed (") + error.what() + "); attempting copy fallback.");
    }
    const bool copied = copyWithVerification(legacyDataDir_, newDataDir_);
    if (copied) {
        logger_("Copy-fallback succeeded. Removing legacy dir.");
        try {
            fileOps_->remove(legacyDataDir_);
        } catch (const std::exception& error) {
            logger_(std::string("Warning: could not remove legacy dir after copy: ") + error.what());
        }
    } else {
        logger_("Copy-fallback had failures — leaving legacy dir intact to prevent data loss.");
    }
    return MigrationResult::copied(copied);
}

bool AppDataMigration::copyWithVerification(const fs::path& from, const fs::path& to) {
    try {
        fileOps_->createDirectory(to);
    } catch (const std::exception& error) {
        logger_("Cannot create destination dir " + to.string() + ": " + error.what());
        return false;
    }
    std::vector<fs::path> children;
    try {
        children = fileOps_->contents(from);
    } catch (const std::exception&) {
        logger_("Cannot list contents of " + from.string());
        return false;
    }
    bool success = true;
    for (const fs::path& child : children) {
        const fs::path target = to / child.filename();
        if (fileOps_->isDirectory(child)) {
            success = copyWithVerification(child, target) && success;
        } else {
            success = copyOneFile(child, target) && success;
        }
    }
    return success;
}

bool AppDataMigration::copyOneFile(const fs::path& from, const fs::path& to) {
    const std::string name = from.filename().string();
    try {
        fileOps_->copyFile(from, to);
    } catch (const std::exception& error) {
        logger_("Failed to copy " + name + ": " + error.what());
        return false;
    }
    const auto source = fileOps_->fileSize(from);
    const auto target = fileOps_->fileSize(to);
    const std::string sizes = ": src=" + sizeText(source) + " dst=" + sizeText(target);
    if (!source || !target) {
        logger_("Cannot verify size for " + name + sizes + " — treating as failure");
        return false;
    }
    if (*source != *target) {
        logger_("Size mismatch for " + name + sizes);
        return false;
    }
    return true;
}

void AppDataMigration::migrateKeychainIfNeeded(KeychainMigrationOperations& keychain) {
    try {
        if (keychain.newServiceHasItems()) {
            logger_("Keychain already migrated (new service has items) — skipping re-migration.");
            return;
        }
        const auto legacy = keychain.enumerateLegacyAccounts();
        if (legacy.empty()) {
            logger_(std::string("No legacy Keychain entries found for ") + legacyKeychainService +
                    " — nothing to migrate.");
            return;
        }
        logger_("Found " + std::to_string(legacy.size()) + " legacy Keychain item(s) to migrate.");
        for (const auto& [account, data] : legacy) {
            try {
                keychain.writeNew(data, account);
                keychain.deleteLegacy(account);
                logger_("Migrated Keychain cookie for account '" + account + "' from legacy to new service.");
            } catch (const std::exception& error) {
                logger_("Keychain migration error for account '" + account + "': " + error.what());
            }
        }
    } catch (const std::exception& error) {
        logger_(std::string("Keychain migration enumeration failed: ") + error.what());
    }
}

}  // namespace quillary::app
