#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillary {

struct AppDataResetReport {
    int filesRemoved = 0;
    int keychainServicesCleared = 0;
    std::vector<std::string> errors;
    bool operator==(const AppDataResetReport&) const = default;
};

// The factory reset: removes the databases, settings, followed shows, media,
// trash, the log and the keychain items of the given services, best effort.
// Nothing stops the pass; what could not be removed is in the report.
namespace AppDataReset {

using KeychainClear = std::function<void(const std::string& service)>;

AppDataResetReport wipeEverything(const std::filesystem::path& userDataDir, const std::filesystem::path& logURL,
                                  const std::vector<std::string>& keychainServices,
                                  const KeychainClear& clearKeychainService = nullptr);
std::filesystem::path defaultLogURL();
// Deletes every secret of the service from the user's keyring; logs the outcome.
void defaultKeychainClear(const std::string& service);

}  // namespace AppDataReset
}  // namespace quillary
