#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuillaryCore/Models/WatchlistHitStore.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"

namespace quillary {

// The keyword hits, table `watchlist_hits`.
class WatchlistHitRepository : public WatchlistHitStore {
public:
    explicit WatchlistHitRepository(LibraryDatabase database) : database_(std::move(database)) {}

    // Replaces a hit with the same id.
    void insertWatchlistHit(const WatchlistHitRow& row) override;
    bool watchlistHitExists(const std::string& termID, const std::string& episodeGuid) override;
    void markWatchlistHitRead(const std::string& id, bool read);
    void markAllWatchlistHitsRead();
    void deleteWatchlistHits(const std::string& termID);
    // An empty list deletes every hit.
    void deleteOrphanWatchlistHits(const std::vector<std::string>& keepingTermIDs);
    // Newest first; a limit of 0 or less returns all.
    std::vector<WatchlistHitRow> fetchWatchlistHits(bool unreadOnly, std::int64_t limit);
    std::int64_t unreadWatchlistHitCount();

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

}  // namespace quillary
