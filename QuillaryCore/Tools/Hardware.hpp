#pragma once

#include <optional>
#include <string_view>

namespace quillary::Hardware {

// The processor class; `intel` stands for every processor that is not Apple
// silicon, so every x86_64 machine is `intel`.
enum class ChipTier { intel, base, pro, max, ultra };

std::string_view rawValue(ChipTier tier);
std::optional<ChipTier> chipTierFromRawValue(std::string_view text);

}  // namespace quillary::Hardware
