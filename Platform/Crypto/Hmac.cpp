#include "Platform/Crypto/Hmac.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

#include "Platform/Crypto/Hex.hpp"

namespace platform::crypto {

std::string hmacSha256Hex(std::string_view key, std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
    static const unsigned char noKey = 0;
    const void* keyBytes = key.empty() ? static_cast<const void*>(&noKey) : key.data();
    if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
             bytes.size(), digest, &length) == nullptr) {
        throw std::runtime_error("HMAC-SHA256 could not be computed");
    }
    return lowerHex(digest, length);
}

}  // namespace platform::crypto
