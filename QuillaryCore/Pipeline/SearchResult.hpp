#pragma once

#include "QuillaryCore/Pipeline/IndexedEpisode.hpp"

namespace quillary {

// One episode the library search kept, with its score (above 0, at most 4.5).
struct SearchResult {
    IndexedEpisode indexedEpisode;
    double score = 0;

    bool operator==(const SearchResult&) const = default;
};

}  // namespace quillary
