#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/YouTube/YtDlpJSON.hpp"

// yt-dlp's flat listing of a channel tab as feed-like entries.
namespace quillary::YouTubeManifest {

struct Entry {
    std::string guid;  // the video id, also the episode guid
    std::string title;
    std::string pubDate;  // "YYYY-MM-DD", another listed text, or empty
    std::string mp3URL;   // the watch page
    std::string description;
    std::optional<std::int64_t> durationSec;

    bool operator==(const Entry&) const = default;
};

// One entry per object with an id (or, lacking one, a url), in order.
std::vector<Entry> fromVideos(const std::vector<YtDlpJSON::Object>& objects);
// Videos then Shorts, each guid once: the first occurrence wins.
std::vector<Entry> mergeEntries(const std::vector<Entry>& videos, const std::vector<Entry>& shorts);

}  // namespace quillary::YouTubeManifest
