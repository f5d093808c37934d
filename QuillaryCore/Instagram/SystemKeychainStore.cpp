#include "QuillaryCore/Instagram/SystemKeychainStore.hpp"

#include "Platform/Keychain/SecretService.hpp"

namespace quillary {
namespace {

using platform::keychain::SecretService;
using platform::keychain::SecretServiceError;

[[noreturn]] void rethrow(const SecretServiceError& error) {
    throw KeychainError(KeychainErrorKind::unexpectedStatus, error.code(), error.what());
}

}  // namespace

void SystemKeychainStore::set(const SecretBytes& secret, const std::string& account) {
    try {
        SecretService::store(service_, account, secret);
    } catch (const SecretServiceError& error) {
        rethrow(error);
    }
}

std::optional<SecretBytes> SystemKeychainStore::get(const std::string& account) {
    try {
        return SecretService::lookup(service_, account);
    } catch (const SecretServiceError& error) {
        rethrow(error);
    }
}

void SystemKeychainStore::remove(const std::string& account) {
    try {
        SecretService::clear(service_, account);
    } catch (const SecretServiceError& error) {
        rethrow(error);
    }
}

}  // namespace quillary
