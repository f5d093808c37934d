#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Show.hpp"

namespace quillary {

// A show the library database still holds episodes of, though no entry of
// watchlist.yaml follows it any more.
struct OrphanedShow {
    std::string slug;
    std::int64_t episodeCount = 0;
    std::int64_t doneCount = 0;
    const std::string& id() const { return slug; }
    bool operator==(const OrphanedShow&) const = default;
};

namespace OrphanedShows {

struct Counts {
    std::int64_t done = 0;
    std::int64_t total = 0;
};

// The database slugs that no followed show has, less "local-files" and the
// one-off slugs, in code-point order; repeated slugs stay repeated.
std::vector<OrphanedShow> enumerate(const std::vector<std::string>& dbShowSlugs, const std::vector<Show>& watchlistShows,
                                    const std::map<std::string, Counts>& countsBySlug,
                                    const std::set<std::string>& oneOffSlugs);

}  // namespace OrphanedShows
}  // namespace quillary
