#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Pipeline/QueueLane.hpp"
#include "QuillaryUI/Components/AvatarPalette.hpp"
#include "QuillaryUI/Components/EpisodeStatusUI.hpp"

namespace quillary::ui {

// One row of every queue view: the now row, Up Next, the deferred section
// and the table. Views tell rows apart by `id`, the episode guid that the
// controller's operations take.
struct QueueItem {
    std::string id;
    std::string showTitle;
    std::string episodeTitle;
    EpisodeStatusUI status = EpisodeStatusUI::pending;
    QueueLane lane = QueueLane::comingUp;
    // Fraction of the row's current step; none while unknown or while the model loads.
    std::optional<double> progress;
    // "1/2" while downloading, "2/2" while transcribing; none otherwise.
    std::optional<std::string> stepLabel;
    bool isModelLoading = false;
    bool isDiarizing = false;
    // "3m 40s", or "—" without an estimate.
    std::string eta = "\u2014";
    AvatarColors avatarColors;
    std::string initials;
    std::optional<std::string> artworkUrl;
};

}  // namespace quillary::ui
