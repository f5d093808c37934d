#pragma once

#include <cstdint>
#include <string>

namespace quillary {

// One match of a watch term in a transcript.
struct WatchlistHit {
    std::string termID;
    // The term as the user entered it.
    std::string term;
    std::string snippet;
    // Start of the match in UTF-16 code units.
    std::int64_t offset = 0;

    bool operator==(const WatchlistHit&) const = default;
};

}  // namespace quillary
