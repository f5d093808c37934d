#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillary {

// The value of a text that is an optional "+" or "-" followed by decimal
// digits and nothing else; none for any other text or one too large for 64 bits.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

}  // namespace quillary
