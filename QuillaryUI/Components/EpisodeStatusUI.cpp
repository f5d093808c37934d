#include "QuillaryUI/Components/EpisodeStatusUI.hpp"

#include <array>

#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

struct StatusRow {
    EpisodeStatusUI status;
    std::string_view raw;
    std::string_view label;
};

constexpr std::array<StatusRow, 12> rows{{
    {EpisodeStatusUI::done, "done", "Done"},
    {EpisodeStatusUI::transcribing, "transcribing", "Transcribing"},
    {EpisodeStatusUI::downloading, "downloading", "Downloading"},
    {EpisodeStatusUI::queued, "queued", "Queued"},
    {EpisodeStatusUI::pending, "pending", "Pending"},
    {EpisodeStatusUI::downloaded, "downloaded", "Downloaded"},
    {EpisodeStatusUI::failed, "failed", "Failed"},
    {EpisodeStatusUI::deferred, "deferred", "Deferred"},
    {EpisodeStatusUI::skipped, "skipped", "Skipped"},
    {EpisodeStatusUI::paused, "paused", "Paused"},
    {EpisodeStatusUI::stale, "stale", "Stale"},
    {EpisodeStatusUI::deleted, "deleted", "Deleted"},
}};

const StatusRow& rowOf(EpisodeStatusUI status) { return rows[size_t(status)]; }

// The desktop's standard red, faint: the failed capsule is not the red token.
const DynamicColor& failedBackground() {
    static const DynamicColor color = Zezud::dynamic("rgba(255,59,48,0.12)", "rgba(255,69,58,0.12)");
    return color;
}

}  // namespace

std::optional<EpisodeStatusUI> episodeStatusFromRawValue(std::string_view text) {
    for (const StatusRow& row : rows) {
        if (row.raw == text) return row.status;
    }
    return std::nullopt;
}

EpisodeStatusUI episodeStatusFromRawString(std::string_view text) {
    return episodeStatusFromRawValue(text).value_or(EpisodeStatusUI::pending);
}

std::string_view rawValue(EpisodeStatusUI status) { return rowOf(status).raw; }
std::string_view labelKey(EpisodeStatusUI status) { return rowOf(status).label; }

StatusColors statusColors(EpisodeStatusUI status) {
    switch (status) {
    case EpisodeStatusUI::done: return {Zezud::pillDoneFG(), Zezud::pillDoneBG()};
    case EpisodeStatusUI::transcribing:
    case EpisodeStatusUI::downloading:
    case EpisodeStatusUI::downloaded: return {Zezud::accent(), Zezud::accentSoft()};
    case EpisodeStatusUI::queued:
    case EpisodeStatusUI::pending: return {Zezud::pillIdleFG(), Zezud::pillIdleBG()};
    case EpisodeStatusUI::failed: return {Zezud::red(), failedBackground()};
    case EpisodeStatusUI::deferred:
    case EpisodeStatusUI::skipped:
    case EpisodeStatusUI::paused:
    case EpisodeStatusUI::stale:
    case EpisodeStatusUI::deleted: break;
    }
    return {Zezud::ink3(), Zezud::pillIdleBG()};
}

}  // namespace quillary::ui
