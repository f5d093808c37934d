#pragma once

#include <string>

#include "QuillaryCore/Models/WatchlistHitRow.hpp"

namespace quillary {

// What the keyword scan needs of the library database; the store's
// `watchlistHits()` repository provides it. Each call throws the database's error.
class WatchlistHitStore {
public:
    virtual ~WatchlistHitStore() = default;

    virtual bool watchlistHitExists(const std::string& termID, const std::string& episodeGuid) = 0;
    // Replaces a stored row with the same id.
    virtual void insertWatchlistHit(const WatchlistHitRow& row) = 0;
};

}  // namespace quillary
