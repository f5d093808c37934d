#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace quillary {

using SecretBytes = std::vector<std::uint8_t>;

enum class KeychainErrorKind { unexpectedStatus, unexpectedDataFormat };

// A keyring refusal. `status` is the keyring's own error code.
class KeychainError : public platform::Error {
public:
    KeychainError(KeychainErrorKind kind, int status, const std::string& message)
        : platform::Error(message), kind_(kind), status_(status) {}

    KeychainErrorKind kind() const { return kind_; }
    int status() const { return status_; }
    // unexpectedStatus(<code>) or unexpectedDataFormat.
    std::string logDescription() const override {
        if (kind_ == KeychainErrorKind::unexpectedDataFormat) return "unexpectedDataFormat";
        return "unexpectedStatus(" + std::to_string(status_) + ")";
    }
    bool operator==(const KeychainError& other) const {
        return kind_ == other.kind_ && (kind_ != KeychainErrorKind::unexpectedStatus || status_ == other.status_);
    }

private:
    KeychainErrorKind kind_;
    int status_;
};

// Stores, reads and removes one secret per account. Callers get this
// interface so that any store of secrets can run on the in-memory twin.
class KeychainStore {
public:
    virtual ~KeychainStore() = default;
    virtual void set(const SecretBytes& secret, const std::string& account) = 0;
    virtual std::optional<SecretBytes> get(const std::string& account) = 0;
    virtual void remove(const std::string& account) = 0;
};

}  // namespace quillary
