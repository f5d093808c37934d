#include "QuillaryCore/Tools/Hardware.hpp"

namespace quillary::Hardware {

std::string_view rawValue(ChipTier tier) {
    switch (tier) {
        case ChipTier::intel: return "intel";
        case ChipTier::base: return "base";
        case ChipTier::pro: return "pro";
        case ChipTier::max: return "max";
        case ChipTier::ultra: return "ultra";
    }
    return "intel";
}

std::optional<ChipTier> chipTierFromRawValue(std::string_view text) {
    for (ChipTier tier : {ChipTier::intel, ChipTier::base, ChipTier::pro, ChipTier::max, ChipTier::ultra}) {
        if (rawValue(tier) == text) return tier;
    }
    return std::nullopt;
}

}  // namespace quillary::Hardware
