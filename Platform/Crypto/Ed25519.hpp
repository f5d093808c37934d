#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// Standard Base64 with padding, strictly: any other character, white space
// included, makes it fail.
std::optional<std::string> decodeBase64Strict(std::string_view text);

// Whether `signature` is a valid Ed25519 (RFC 8032) signature of `message`
// under the 32-byte raw public key. Every failure is false.
bool verifyEd25519(std::string_view message, std::string_view signature, std::string_view rawPublicKey);

}  // namespace platform::crypto
