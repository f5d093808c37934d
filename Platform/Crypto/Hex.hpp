#pragma once

#include <cstddef>
#include <string>

namespace platform::crypto {

// The bytes as lower-case hexadecimal digits, two per byte, in order.
std::string lowerHex(const unsigned char* bytes, std::size_t length);

}  // namespace platform::crypto
