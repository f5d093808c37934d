#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Show.hpp"
#include "QuillaryUI/Components/AvatarPalette.hpp"

namespace quillary::ui {

// The Shows screen's model as the data hub fills it: one row per followed
// show, then the shows only the library database knows.
struct ShowsViewModel {
    struct ShowItem {
        std::string id;
        Show show;
        bool enabled = true;
        std::int64_t doneCount = 0;
        std::int64_t pendingCount = 0;
        // Neither done nor on its way: failed, deferred, skipped …
        std::int64_t heldCount = 0;
        AvatarColors avatarColors;
        std::optional<std::string> artworkUrl;
        std::string addedAt;
        std::optional<std::string> latestPubDate;
        bool isOneOff = false;
        bool operator==(const ShowItem&) const = default;
    };

    std::vector<ShowItem> items;
};

}  // namespace quillary::ui
