#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillary::DiskWarning {

enum class Level { none, hud, modal };

std::string_view rawValue(Level level);
std::optional<Level> levelFromRawValue(std::string_view text);

std::int64_t bytes(std::int64_t forGb);
// A threshold of 0 or less switches its level off; comparisons are strict.
Level level(std::int64_t freeBytes, std::int64_t hudGb, std::int64_t modalGb);
std::int64_t bytesShort(std::int64_t freeBytes, std::int64_t targetGb);
bool isEnough(std::int64_t reclaimableBytes, std::int64_t freeBytes, std::int64_t targetGb);

}  // namespace quillary::DiskWarning
