#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillary {

struct OPMLFeed {
    std::string title;
    std::string feedURL;
    bool operator==(const OPMLFeed&) const = default;
};

// Reads the feeds of an OPML subscription list.
class OPMLParser {
public:
    OPMLParser() = delete;

    // Every outline with a non-empty xmlUrl, at any depth, in document order,
    // the first of each exact feed URL only. A malformed file gives the feeds
    // read before the fault.
    static std::vector<OPMLFeed> parse(std::string_view bytes);

    // The title for an outline that names none: the last path component
    // without its extension, else the host, else the text itself.
    static std::string deriveFromURL(const std::string& feedURL);
};

}  // namespace quillary
