#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryUI/Components/AvatarPalette.hpp"

namespace quillary::ui {

// The failed-items list's model as the data hub fills it.
struct FailedViewModel {
    struct FailedItem {
        std::string id;
        std::string episodeTitle;
        std::string showTitle;
        std::optional<std::string> showSlug;
        std::string errorText;
        std::optional<std::string> errorCategory;
        std::int64_t attempts = 0;
        AvatarColors avatarColors;
        std::string initials;
        std::optional<std::string> artworkUrl;
        std::optional<std::string> failedAt;
        bool operator==(const FailedItem&) const = default;
    };

    std::vector<FailedItem> items;
    std::optional<std::string> focusedGuid;
};

}  // namespace quillary::ui
