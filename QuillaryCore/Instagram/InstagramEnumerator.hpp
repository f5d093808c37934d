#pragma once

#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "QuillaryCore/Instagram/EnumerationResult.hpp"
#include "QuillaryCore/Instagram/ReelpullClient.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// Reads one listing of a profile against what the library already holds.
class InstagramEnumerator {
public:
    // Lists `profile` through the client (its error is thrown unchanged).
    // New items are those whose shortcode is not in `knownShortcodes`; items
    // without a shortcode are never new. The cursor is the shortcode of the
    // item with the latest timestamp (the first of equals), known items
    // included; without any dated item it is `cursor`; an empty listing
    // gives none. `showSlug` does not change the result.
    static EnumerationResult enumerate(const std::string& showSlug, const std::string& profile,
                                       const std::set<std::string>& knownShortcodes,
                                       const std::optional<std::string>& cursor, const ReelpullClient& client,
                                       std::stop_token stop = {});

    // Stores the cursor with the current time. Throws the database's error.
    static void persistCursor(const std::string& showSlug, const std::string& shortcode, StateStore& store);
};

}  // namespace quillary
