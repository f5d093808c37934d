#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillary::ui {

// The four figures of the status screen.
struct StatusSnapshot {
    std::int64_t totalSources = 0;
    std::int64_t unhealthySources = 0;
    std::int64_t mediaUsedBytes = 0;
    std::int64_t freeDiskBytes = 0;
    bool operator==(const StatusSnapshot&) const = default;
};

// Why a show is marked in the show list; a healthy show has none.
enum class ShowHealth { orphaned, unreachable };

std::string_view rawValue(ShowHealth health);
std::optional<ShowHealth> showHealthFromRawValue(std::string_view text);

}  // namespace quillary::ui
