#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quillary {

// One playable episode of a feed. Every field is text and never absent.
struct ManifestEntry {
    std::string guid;
    std::string title;
    std::string pubDate;              // UTC "yyyy-MM-ddTHH:mm:ss", or empty
    std::string duration = "00:00:00";  // the itunes:duration text as found
    std::string episodeNumber = "0000";
    std::string mp3URL;
    std::string description;
    std::string url;

    bool operator==(const ManifestEntry&) const = default;

    // Keys "guid", "title", "pubDate", "duration", "episode_number",
    // "mp3_url", "description", "url"; reading requires all eight and
    // throws nlohmann::json::exception otherwise.
    nlohmann::ordered_json toJSON() const;
    static ManifestEntry fromJSON(const nlohmann::json& json);
};

}  // namespace quillary
