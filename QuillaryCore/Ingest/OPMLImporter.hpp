#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "QuillaryCore/Ingest/OPMLParser.hpp"

namespace quillary {

struct FailedFeed {
    std::string title;
    std::string error;
    bool operator==(const FailedFeed&) const = default;
};

struct OPMLImportResult {
    // Slugs, in feed order.
    std::vector<std::string> added;
    std::vector<std::string> skipped;
    std::vector<FailedFeed> failed;
    bool operator==(const OPMLImportResult&) const = default;
};

// Follows the feeds of an OPML list as podcast shows in watchlist.yaml.
class OPMLImporter {
public:
    OPMLImporter() = delete;

    // Never throws. Reads and writes the file, so call it off the interface
    // thread. Feeds already followed by slug or exact feed URL are left as
    // they are; a failed save is ignored.
    static OPMLImportResult importFeeds(const std::vector<OPMLFeed>& feeds, const std::filesystem::path& watchlistURL);
};

}  // namespace quillary
