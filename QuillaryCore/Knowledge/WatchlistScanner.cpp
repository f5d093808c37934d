#include "QuillaryCore/Knowledge/WatchlistScanner.hpp"

#include <set>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Knowledge/KeywordWatch.hpp"

namespace quillary {

std::vector<WatchlistHitRow> WatchlistScanner::scan(const std::string& episodeGuid, const std::string& showSlug,
                                                    const std::string& text, const std::vector<WatchTerm>& terms,
                                                    const std::string& nowISO) {
    std::vector<WatchlistHitRow> stored;
    std::set<std::string> seenTerms;
    for (const WatchlistHit& hit : KeywordWatch::evaluate(text, terms, snippetRadius)) {
        if (!seenTerms.insert(hit.termID).second) continue;
        if (store_->watchlistHitExists(hit.termID, episodeGuid)) continue;
        WatchlistHitRow row{hit.termID + "::" + episodeGuid, hit.termID, showSlug, episodeGuid, hit.snippet, nowISO, false};
        store_->insertWatchlistHit(row);
        stored.push_back(std::move(row));
    }
    if (!stored.empty()) {
        Log::info("Watchlist", "Watchlist scan matched", {{"guid", episodeGuid}, {"newHits", std::to_string(stored.size())}});
    }
    return stored;
}

}  // namespace quillary
