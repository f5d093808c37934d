#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Show.hpp"

// The Shows list: the followed shows in file order with their counts, then
// the orphaned shows (episodes in the library, no entry in watchlist.yaml)
// as placeholder entries in slug order.
namespace quillary::ShowsMerge {

struct Counts {
    std::int64_t done = 0;
    std::int64_t pending = 0;
    bool operator==(const Counts&) const = default;
};

struct MergedItem {
    Show show;
    std::int64_t doneCount = 0;
    std::int64_t pendingCount = 0;
    bool isOneOff = false;  // always true for an orphaned show
    bool operator==(const MergedItem&) const = default;
};

// The first show with a slug wins; a followed show without counts gets 0 and 0.
std::vector<MergedItem> merge(const std::vector<Show>& watchlistShows, const std::map<std::string, Counts>& countsBySlug);
// Slug and title the slug, every other field at its default.
Show placeholderShow(const std::string& slug);

}  // namespace quillary::ShowsMerge
