#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"

namespace quillary {

void InMemoryKeychainStore::set(const SecretBytes& secret, const std::string& account) {
    std::lock_guard guard(lock_);
    store_[account] = secret;
}

std::optional<SecretBytes> InMemoryKeychainStore::get(const std::string& account) {
    std::lock_guard guard(lock_);
    auto found = store_.find(account);
    if (found == store_.end()) return std::nullopt;
    return found->second;
}

void InMemoryKeychainStore::remove(const std::string& account) {
    std::lock_guard guard(lock_);
    store_.erase(account);
}

}  // namespace quillary
