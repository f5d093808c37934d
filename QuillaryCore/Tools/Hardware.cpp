#include "QuillaryCore/Tools/Hardware.hpp"

#include "Platform/System/MachineInfo.hpp"
#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {

const char* rawValue(ChipTier tier) {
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
        if (std::string_view(rawValue(tier)) == text) return tier;
    }
    return std::nullopt;
}

namespace Hardware {

int unifiedMemoryGB() { return static_cast<int>(platform::system::physicalMemoryBytes() >> 30); }

// Linux reports no performance levels, so every active processor counts.
int performanceCoreCount() { return std::max(1, platform::system::activeProcessorCount()); }

std::string cpuBrandString() { return platform::system::cpuBrandString(); }

ChipTier chipTier(const std::string& brand) {
    const std::string lower = platform::unicode::lowercased(brand);
    if (lower.find("apple") == std::string::npos) return ChipTier::intel;
    if (lower.find("ultra") != std::string::npos) return ChipTier::ultra;
    if (lower.find("max") != std::string::npos) return ChipTier::max;
    if (lower.find("pro") != std::string::npos) return ChipTier::pro;
    return ChipTier::base;
}

ChipTier chipTier() { return chipTier(cpuBrandString()); }

bool isAppleSilicon() { return chipTier() != ChipTier::intel; }

int autoTranscribeConcurrency(const std::string& loadLevel, int perfCores) {
    if (perfCores <= 0) perfCores = 1;
    return loadLevel == "full" && perfCores >= 8 ? 2 : 1;
}

}  // namespace Hardware
}  // namespace quillary
