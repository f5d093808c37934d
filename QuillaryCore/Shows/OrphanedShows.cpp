#include "QuillaryCore/Shows/OrphanedShows.hpp"

#include <algorithm>

#include "Platform/Unicode/Normalization.hpp"
#include "QuillaryCore/Ingest/LocalIngestService.hpp"

namespace quillary::OrphanedShows {

std::vector<OrphanedShow> enumerate(const std::vector<std::string>& dbShowSlugs, const std::vector<Show>& watchlistShows,
                                    const std::map<std::string, Counts>& countsBySlug,
                                    const std::set<std::string>& oneOffSlugs) {
    std::set<std::string> followed;
    for (const Show& show : watchlistShows) followed.insert(show.slug);
    std::vector<std::string> kept;
    for (const std::string& slug : dbShowSlugs) {
        if (followed.contains(slug) || slug == LocalIngestService::localFilesBucketSlug || oneOffSlugs.contains(slug)) {
            continue;
        }
        kept.push_back(slug);
    }
    // UTF-8 byte order is code-point order; composing first makes equal texts sort as one.
    std::stable_sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        return platform::unicode::nfc(a) < platform::unicode::nfc(b);
    });
    std::vector<OrphanedShow> orphans;
    for (const std::string& slug : kept) {
        const auto counts = countsBySlug.find(slug);
        const Counts found = counts == countsBySlug.end() ? Counts{} : counts->second;
        orphans.push_back({slug, found.total, found.done});
    }
    return orphans;
}

}  // namespace quillary::OrphanedShows
