#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Pipeline/QueueLane.hpp"
#include "QuillaryUI/Components/AvatarPalette.hpp"
#include "QuillaryUI/Components/EpisodeStatusUI.hpp"

namespace quillary::ui {

// One row of every queue view: the now-transcribing row, Up Next, the
// deferred section and the table. Rows are told apart by `id` alone.
struct QueueItem {
    // The episode guid.
    std::string id;
    std::string showTitle;
    std::string episodeTitle;
    EpisodeStatusUI status = EpisodeStatusUI::pending;
    QueueLane lane = QueueLane::comingUp;
    // Of the current step, 0 to 1; none while unknown.
    std::optional<double> progress;
    // "1/2" while the media downloads, "2/2" while it is transcribed.
    std::optional<std::string> stepLabel;
    bool isModelLoading = false;
    bool isDiarizing = false;
    // "3m 40s", or "—" without an estimate.
    std::string eta = "—";
    AvatarColors avatarColors;
    std::string initials;
    std::optional<std::string> artworkUrl;
};

}  // namespace quillary::ui
