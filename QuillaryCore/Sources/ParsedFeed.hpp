#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillary {

// What the feed parser reads of an RSS item or an Atom entry: only the
// fields the manifest uses. Texts are trimmed of white space and line breaks.
struct FeedLink {
    std::optional<std::string> href;
    std::optional<std::string> rel;
    std::optional<std::string> type;
};

struct RSSEnclosure {
    std::optional<std::string> url;
    std::optional<std::string> type;
};

struct RSSFeedItem {
    std::string title;
    std::string link;
    std::string description;
    std::optional<std::string> guid;
    std::optional<std::chrono::system_clock::time_point> pubDate;
    std::optional<RSSEnclosure> enclosure;  // the first one
    std::optional<std::string> itunesEpisode;
};

struct AtomFeedEntry {
    std::string title;
    std::optional<std::string> id;
    std::optional<std::string> summary;
    std::vector<FeedLink> links;
    std::optional<std::chrono::system_clock::time_point> published;
    std::optional<std::chrono::system_clock::time_point> updated;
};

struct ParsedFeed {
    enum class Kind { rss, atom, jsonFeed };
    Kind kind = Kind::rss;
    std::vector<RSSFeedItem> items;     // RSS 2.0 and RSS 1.0 (RDF)
    std::vector<AtomFeedEntry> entries;  // Atom
};

}  // namespace quillary
