#pragma once

#include <cstdint>
#include <string_view>

namespace quillary::ui {

// A typed whole number held to [lower, upper]: blanks around it ignored, an
// optional sign, ASCII digits only, within 64 bits; anything else gives the
// fallback unchanged (not clamped).
std::int64_t clampedInt(std::string_view text, std::int64_t lower, std::int64_t upper, std::int64_t fallback);

}  // namespace quillary::ui
