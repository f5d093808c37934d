#pragma once

#include <string>
#include <string_view>

namespace platform::crypto {

// HMAC-SHA256 of `bytes` keyed with the bytes of `key` exactly as given, as
// 64 lower-case hexadecimal digits.
std::string hmacSha256Hex(std::string_view key, std::string_view bytes);

}  // namespace platform::crypto
