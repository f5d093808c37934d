#pragma once

#include <optional>
#include <string>

namespace quillary {

// One stored keyword hit (a row of `watchlist_hits`).
struct WatchlistHitRow {
    // The term's id, "::" and the episode guid: one hit per term and episode.
    std::string id;
    std::string termID;
    std::optional<std::string> showSlug;
    std::optional<std::string> episodeGuid;
    std::string snippet;
    std::string matchedAt;
    bool read = false;

    bool operator==(const WatchlistHitRow&) const = default;
};

}  // namespace quillary
