#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The digest of a whole file, read in pieces; nothing when it cannot be read.
std::optional<std::string> sha256HexOfFile(const std::filesystem::path& file);
// Two hexadecimal digests compared without regard to letter case.
bool sameHexDigest(std::string_view a, std::string_view b);

}  // namespace platform::crypto
