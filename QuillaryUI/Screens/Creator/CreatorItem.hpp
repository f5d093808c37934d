#pragma once

#include <optional>
#include <string>

#include "QuillaryUI/Components/EpisodeStatusUI.hpp"
#include "QuillaryUI/Components/SourceKind.hpp"

namespace quillary::ui {

// One episode row of a person in the creators pane.
struct CreatorItem {
    std::string id;
    std::string title;
    SourceKind source = SourceKind::other;
    std::string date;
    std::string dateRaw;
    std::optional<std::string> duration;
    EpisodeStatusUI status = EpisodeStatusUI::pending;
    bool operator==(const CreatorItem&) const = default;
};

}  // namespace quillary::ui
