#pragma once

#include <optional>
#include <string_view>

#include "QuillaryUI/Theme/DynamicColor.hpp"

namespace quillary::ui {

// The interface's view of an episode's state, read from the stored status
// text; its label is the English lookup key.
enum class EpisodeStatusUI {
    done, transcribing, downloading, queued, pending, downloaded,
    failed, deferred, skipped, paused, stale, deleted,
};

// The state whose raw value equals `text` exactly, or none.
std::optional<EpisodeStatusUI> episodeStatusFromRawValue(std::string_view text);
// As above, with every other text (the empty one too) read as `pending`.
EpisodeStatusUI episodeStatusFromRawString(std::string_view text);
std::string_view rawValue(EpisodeStatusUI status);
std::string_view labelKey(EpisodeStatusUI status);

struct StatusColors {
    DynamicColor foreground;  // dot and text
    DynamicColor background;
};
StatusColors statusColors(EpisodeStatusUI status);

}  // namespace quillary::ui
