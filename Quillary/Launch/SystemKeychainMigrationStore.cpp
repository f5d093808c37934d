#include "Quillary/Launch/SystemKeychainMigrationStore.hpp"

#include "Platform/Keychain/SecretService.hpp"
#include "Quillary/Launch/AppDataMigration.hpp"
#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"

namespace quillary::app {
namespace {

using platform::keychain::SecretService;
using platform::keychain::SecretServiceError;

template <typename Call>
auto keyring(Call call) {
    try {
        return call();
    } catch (const SecretServiceError& error) {
        throw KeychainError(KeychainErrorKind::unexpectedStatus, error.code(), error.what());
    }
}

}  // namespace

std::vector<std::pair<std::string, SecretBytes>> SystemKeychainMigrationStore::enumerateLegacyAccounts() {
    return keyring([] {
        std::vector<std::pair<std::string, SecretBytes>> found;
        for (const std::string& account : SecretService::accounts(AppDataMigration::legacyKeychainService)) {
            auto data = SecretService::lookup(AppDataMigration::legacyKeychainService, account);
            if (data) found.emplace_back(account, std::move(*data));
        }
        return found;
    });
}

void SystemKeychainMigrationStore::writeNew(const SecretBytes& data, const std::string& account) {
    SystemKeychainStore(AppDataMigration::newKeychainService).set(data, account);
}

void SystemKeychainMigrationStore::deleteLegacy(const std::string& account) {
    keyring([&] {
        SecretService::clear(AppDataMigration::legacyKeychainService, account);
        return true;
    });
}

bool SystemKeychainMigrationStore::newServiceHasItems() {
    return keyring([] { return !SecretService::accounts(AppDataMigration::newKeychainService).empty(); });
}

}  // namespace quillary::app
