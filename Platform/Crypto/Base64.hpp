#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// Standard Base64 with padding, strictly: any other character, white space
// included, makes it fail.
std::optional<std::string> decodeBase64Strict(std::string_view text);

// Standard Base64 as model files write it: characters outside the alphabet
// (line breaks, spaces) are skipped and '=' ends the text; nothing when the
// digits cannot form whole bytes.
std::optional<std::string> decodeBase64Lenient(std::string_view text);

}  // namespace platform::crypto
