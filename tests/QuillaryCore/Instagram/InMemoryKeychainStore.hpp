#pragma once

#include <map>
#include <mutex>

#include "QuillaryCore/Instagram/KeychainStore.hpp"

namespace quillary {

// The keyring's twin, for tests that must not touch the real keyring. One
// instance is one namespace of accounts; it never fails.
class InMemoryKeychainStore : public KeychainStore {
public:
    void set(const SecretBytes& secret, const std::string& account) override;
    std::optional<SecretBytes> get(const std::string& account) override;
    void remove(const std::string& account) override;

private:
    std::mutex lock_;
    std::map<std::string, SecretBytes> store_;
};

}  // namespace quillary
