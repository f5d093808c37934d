#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Instagram/ReelpullItem.hpp"

namespace quillary {

// What one listing of an Instagram profile brought that the library lacks.
struct EnumerationResult {
    std::vector<ReelpullItem> newItems;        // listing order
    std::vector<std::string> deletedShortcodes;  // always empty: deletions are not detected
    // The newest listed post's shortcode, else the cursor passed in; none
    // means keep whatever cursor is stored.
    std::optional<std::string> newCursor;

    bool operator==(const EnumerationResult&) const = default;
};

}  // namespace quillary
