#pragma once

#include <cstdint>
#include <optional>

namespace quillary::StatusOverview {

// Traffic-light levels; the worst of several is their maximum.
enum class Level : int { ok = 0, warn = 1, error = 2 };

// None outside 0 to 2.
std::optional<Level> levelFromRawValue(int rawValue);

Level sourcesLevel(std::int64_t totalSources, std::int64_t unhealthySources);
std::int64_t healthySources(std::int64_t totalSources, std::int64_t unhealthySources);
Level toolsLevel(std::int64_t missingRequiredTools);
// Against the media cap: warn from `warnFraction` of it, error at it.
Level storageLevel(std::int64_t usedBytes, std::int64_t capBytes, bool capEnabled, double warnFraction);

}  // namespace quillary::StatusOverview
