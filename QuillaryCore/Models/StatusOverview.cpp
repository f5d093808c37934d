#include "QuillaryCore/Models/StatusOverview.hpp"

#include <algorithm>

namespace quillary::StatusOverview {

std::optional<Level> levelFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<Level>(rawValue);
}

Level sourcesLevel(std::int64_t, std::int64_t unhealthySources) {
    return unhealthySources > 0 ? Level::error : Level::ok;
}

std::int64_t healthySources(std::int64_t totalSources, std::int64_t unhealthySources) {
    return std::max<std::int64_t>(0, totalSources - std::max<std::int64_t>(0, unhealthySources));
}

Level toolsLevel(std::int64_t missingRequiredTools) { return missingRequiredTools > 0 ? Level::error : Level::ok; }

Level storageLevel(std::int64_t usedBytes, std::int64_t capBytes, bool capEnabled, double warnFraction) {
    if (!capEnabled || capBytes < 1) return Level::ok;
    if (usedBytes >= capBytes) return Level::error;
    if (warnFraction * static_cast<double>(capBytes) <= static_cast<double>(usedBytes)) return Level::warn;
    return Level::ok;
}

}  // namespace quillary::StatusOverview
