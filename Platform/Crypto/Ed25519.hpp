#pragma once

#include <string_view>

namespace platform::crypto {

// Whether `signature` is a valid Ed25519 (RFC 8032) signature of `message`
// under the 32-byte raw public key. Every failure is false.
bool verifyEd25519(std::string_view message, std::string_view signature, std::string_view rawPublicKey);

}  // namespace platform::crypto
