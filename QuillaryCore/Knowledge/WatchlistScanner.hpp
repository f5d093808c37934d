#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuillaryCore/Models/WatchTerm.hpp"
#include "QuillaryCore/Models/WatchlistHitRow.hpp"
#include "QuillaryCore/Models/WatchlistHitStore.hpp"

namespace quillary {

// The entry of the keyword watch: finds the terms in one transcript and
// stores one hit per term and episode, never again once stored (so a hit the
// user has read does not come back unread).
class WatchlistScanner {
public:
    static constexpr std::int32_t snippetRadius = 40;

    explicit WatchlistScanner(WatchlistHitStore& store) : store_(&store) {}

    // The rows newly stored, in the order of the terms' first hits. Throws
    // the store's error at once; rows stored before it stay stored.
    std::vector<WatchlistHitRow> scan(const std::string& episodeGuid, const std::string& showSlug,
                                      const std::string& text, const std::vector<WatchTerm>& terms,
                                      const std::string& nowISO);

private:
    WatchlistHitStore* store_;
};

}  // namespace quillary
