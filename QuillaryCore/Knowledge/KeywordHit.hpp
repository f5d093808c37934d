#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillary {

// Where one keyword occurs in a text.
struct KeywordHit {
    // A half-open range of user-perceived character positions (grapheme
    // clusters) of the searched text.
    struct CharacterRange {
        std::size_t lowerBound = 0;
        std::size_t upperBound = 0;
        bool operator==(const CharacterRange&) const = default;
    };

    // As it was given, not normalised.
    std::string keyword;
    // Always the number of ranges, at least 1.
    std::size_t count = 0;
    // Ascending, not overlapping.
    std::vector<CharacterRange> ranges;

    bool operator==(const KeywordHit&) const = default;
};

}  // namespace quillary
