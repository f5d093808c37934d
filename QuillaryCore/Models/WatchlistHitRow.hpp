#pragma once

#include <optional>
#include <string>

#include "Platform/SQLite/Row.hpp"

namespace quillary {

// One stored keyword-watch hit (a row of `watchlist_hits`). The scan forms
// `id` as "<term id>::<episode guid>", so a term has one hit per episode.
struct WatchlistHitRow {
    std::string id;
    std::string termID;
    std::optional<std::string> showSlug;
    std::optional<std::string> episodeGuid;
    std::string snippet;
    std::string matchedAt;
    bool read = false;

    // A NULL snippet reads as "", a NULL read flag as false, any other
    // non-zero flag as true.
    static WatchlistHitRow fromRow(const platform::sqlite::Row& row);

    bool operator==(const WatchlistHitRow&) const = default;
};

}  // namespace quillary
