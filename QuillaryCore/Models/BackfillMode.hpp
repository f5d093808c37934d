#pragma once

#include <optional>
#include <string_view>

namespace quillary {

// How much of a show's back catalogue is transcribed.
enum class BackfillMode { all, lastN, sinceDate, onlyNew };

// "all", "last_n", "since_date", "only_new".
std::string_view rawValue(BackfillMode mode);
// None for any other text; callers then use `all`.
std::optional<BackfillMode> backfillModeFromRawValue(std::string_view text);

}  // namespace quillary
