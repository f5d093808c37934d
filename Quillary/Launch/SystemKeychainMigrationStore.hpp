#pragma once

#include "Quillary/Launch/KeychainMigrationOperations.hpp"

namespace quillary::app {

// The migration's keyring calls over the user's Secret Service.
class SystemKeychainMigrationStore : public KeychainMigrationOperations {
public:
    std::vector<std::pair<std::string, SecretBytes>> enumerateLegacyAccounts() override;
    void writeNew(const SecretBytes& data, const std::string& account) override;
    void deleteLegacy(const std::string& account) override;
    bool newServiceHasItems() override;
};

}  // namespace quillary::app
