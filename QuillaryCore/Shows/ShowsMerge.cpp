#include "QuillaryCore/Shows/ShowsMerge.hpp"

#include <algorithm>
#include <set>

namespace quillary::ShowsMerge {

Show placeholderShow(const std::string& slug) {
    Show show;
    show.slug = slug;
    show.title = slug;
    return show;
}

std::vector<MergedItem> merge(const std::vector<Show>& watchlistShows,
                              const std::map<std::string, Counts>& countsBySlug) {
    std::vector<MergedItem> items;
    std::set<std::string> followed;
    for (const Show& show : watchlistShows) {
        if (!followed.insert(show.slug).second) continue;
        const auto counts = countsBySlug.find(show.slug);
        const Counts found = counts == countsBySlug.end() ? Counts{} : counts->second;
        items.push_back({show, found.done, found.pending, show.oneOff});
    }
    // std::map keeps its keys in byte order: code-point order for UTF-8 slugs.
    for (const auto& [slug, counts] : countsBySlug) {
        if (followed.contains(slug)) continue;
        items.push_back({placeholderShow(slug), counts.done, counts.pending, true});
    }
    return items;
}

}  // namespace quillary::ShowsMerge
