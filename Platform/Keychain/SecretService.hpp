#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace platform::keychain {

// A refusal of the Secret Service: none running, the keyring locked, access
// denied. `code` is the D-Bus or libsecret error code.
class SecretServiceError : public platform::Error {
public:
    SecretServiceError(int code, const std::string& message) : platform::Error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Secrets in the user's keyring through the Secret Service (libsecret), one
// item per (service, account) pair. Stored as opaque bytes in the default
// collection; nothing is ever written anywhere in the clear.
class SecretService {
public:
    static void store(const std::string& service, const std::string& account, const std::vector<std::uint8_t>& secret);
    static std::optional<std::vector<std::uint8_t>> lookup(const std::string& service, const std::string& account);
    // Removing an item that does not exist is not an error.
    static void clear(const std::string& service, const std::string& account);
    // Removes every item of the service.
    static void clearService(const std::string& service);
    // The accounts that hold an item of the service, in the keyring's order.
    static std::vector<std::string> accounts(const std::string& service);
};

}  // namespace platform::keychain
