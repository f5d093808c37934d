#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillary::ui {

// One person across platforms, as the creators pane shows them.
struct CreatorProfile {
    std::string id;
    std::string initials;
    std::string name;
    std::string bio;
    std::optional<std::string> podcastHandle;
    std::optional<std::string> youtubeHandle;
    std::optional<std::string> instagramHandle;
    std::optional<std::string> podcastSlug;
    std::optional<std::string> youtubeSlug;
    std::optional<std::string> instagramSlug;
    std::optional<std::string> author;
    std::int64_t podcastCount = 0;
    std::int64_t youtubeCount = 0;
    std::int64_t instagramCount = 0;
    std::optional<std::string> artworkUrl;
    std::optional<std::string> lastUpdated;

    // Shown while no person is chosen: id "empty", an em dash for name and initials.
    static CreatorProfile placeholder();
    bool operator==(const CreatorProfile&) const = default;
};

}  // namespace quillary::ui
