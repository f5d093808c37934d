#pragma once

#include <optional>
#include <string_view>

#include <string>

namespace quillary {

// Any processor that is not an Apple chip is `intel`.
enum class ChipTier { intel, base, pro, max, ultra };
const char* rawValue(ChipTier tier);
std::optional<ChipTier> chipTierFromRawValue(std::string_view text);

// What kind of machine this is; every call asks the system again.
namespace Hardware {

int unifiedMemoryGB();
int performanceCoreCount();
std::string cpuBrandString();
ChipTier chipTier(const std::string& brand);
ChipTier chipTier();
bool isAppleSilicon();
// Episodes to transcribe at once: 2 with the "full" load on 8 or more
// performance cores, else 1.
int autoTranscribeConcurrency(const std::string& loadLevel, int perfCores);

}  // namespace Hardware
}  // namespace quillary
