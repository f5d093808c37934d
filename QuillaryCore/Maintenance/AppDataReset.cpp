#include "QuillaryCore/Maintenance/AppDataReset.hpp"

#include <algorithm>

#include "Platform/Keychain/SecretService.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"

namespace quillary::AppDataReset {
namespace {

constexpr const char* kComponent = "AppDataReset";

namespace fs = std::filesystem;

// The fixed items of the data folder, in removal order.
const std::vector<std::string>& dataFolderItems() {
    static const std::vector<std::string> items = {
        "state.sqlite",         "state.sqlite-wal",         "state.sqlite-shm",
        "notifications.sqlite", "notifications.sqlite-wal", "notifications.sqlite-shm",
        "settings.yaml",        "watchlist.yaml",           "watchlist.yaml.lock",
        "media",                "trash",
    };
    return items;
}

bool isBackupName(const std::string& name) {
    static const std::vector<std::string> prefixes = {"watchlist.pre-shrink-", "watchlist.unreadable-",
                                                      "settings.unreadable-"};
    const bool endsInBak = name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0;
    return endsInBak && std::any_of(prefixes.begin(), prefixes.end(),
                                    [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
}

// Backups the watchlist's shrink guard and the settings and watchlist
// readers leave beside their files.
std::vector<fs::path> backups(const fs::path& userDataDir) {
    std::vector<fs::path> backups;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(userDataDir, error)) {
        if (isBackupName(entry.path().filename().string())) backups.push_back(entry.path());
    }
    std::sort(backups.begin(), backups.end());
    return backups;
}

void removeBestEffort(const fs::path& path, AppDataResetReport& report) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return;
    fs::remove_all(path, error);
    const std::string name = path.filename().string();
    if (!error) {
        Log::info(kComponent, "AppDataReset: removed", {{"path", name}});
        ++report.filesRemoved;
        return;
    }
    std::string text = "Failed to remove " + name + ": " + error.message();
    Log::warn(kComponent, text);
    report.errors.push_back(std::move(text));
}

}  // namespace

AppDataResetReport wipeEverything(const fs::path& userDataDir, const fs::path& logURL,
                                  const std::vector<std::string>& keychainServices,
                                  const KeychainClear& clearKeychainService) {
    AppDataResetReport report;
    for (const std::string& item : dataFolderItems()) removeBestEffort(userDataDir / item, report);
    for (const fs::path& backup : backups(userDataDir)) removeBestEffort(backup, report);
    removeBestEffort(logURL, report);
    fs::path rotatedLog = logURL;
    rotatedLog += ".1";
    removeBestEffort(rotatedLog, report);

    const KeychainClear& clear = clearKeychainService ? clearKeychainService : KeychainClear(defaultKeychainClear);
    for (const std::string& service : keychainServices) clear(service);
    report.keychainServicesCleared = static_cast<int>(keychainServices.size());

    Log::info(kComponent, "AppDataReset: wipeEverything completed",
              {{"filesRemoved", std::to_string(report.filesRemoved)},
               {"keychainServicesCleared", std::to_string(report.keychainServicesCleared)},
               {"errors", std::to_string(report.errors.size())}});
    return report;
}

fs::path defaultLogURL() { return LogStore::defaultLogURL(); }

void defaultKeychainClear(const std::string& service) {
    try {
        platform::keychain::SecretService::clearService(service);
        Log::info(kComponent, "AppDataReset: cleared Keychain service", {{"service", service}});
    } catch (const platform::keychain::SecretServiceError& error) {
        Log::warn(kComponent, "AppDataReset: Keychain clear returned unexpected status",
                  {{"service", service}, {"status", std::to_string(error.code())}});
    }
}

}  // namespace quillary::AppDataReset
