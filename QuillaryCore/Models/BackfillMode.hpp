#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillary {

// How much of a show's back catalogue is transcribed.
enum class BackfillMode { all, lastN, sinceDate, onlyNew };

// Every mode in the order the pickers offer them.
constexpr std::array<BackfillMode, 4> allBackfillModes = {BackfillMode::all, BackfillMode::lastN,
                                                          BackfillMode::sinceDate, BackfillMode::onlyNew};

// "all", "last_n", "since_date", "only_new".
std::string_view rawValue(BackfillMode mode);
// None for any other text; callers then use `all`.
std::optional<BackfillMode> backfillModeFromRawValue(std::string_view text);
// The English label: "All episodes", "Last N", "Since date", "Only new from now".
std::string_view displayName(BackfillMode mode);

}  // namespace quillary
