#pragma once

#include <string>
#include <utility>
#include <vector>

#include "QuillaryCore/Instagram/KeychainStore.hpp"

namespace quillary::app {

// The keyring calls of the cookie migration from the former product's
// service to the current one. Failures are KeychainError values.
class KeychainMigrationOperations {
public:
    virtual ~KeychainMigrationOperations() = default;
    // Every account of the old service with its data, in the keyring's order.
    virtual std::vector<std::pair<std::string, SecretBytes>> enumerateLegacyAccounts() = 0;
    virtual void writeNew(const SecretBytes& data, const std::string& account) = 0;
    // A missing item counts as deleted.
    virtual void deleteLegacy(const std::string& account) = 0;
    virtual bool newServiceHasItems() = 0;
};

}  // namespace quillary::app
