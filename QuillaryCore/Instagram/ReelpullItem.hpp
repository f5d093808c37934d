#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quillary {

// One media file that the media-gallery downloader reported for a post.
struct ReelpullItem {
    std::string url;       // the media file on Instagram's content servers
    std::string filename;  // with its extension; may be empty
    std::optional<std::string> shortcode;
    std::optional<std::string> caption;
    std::optional<std::chrono::system_clock::time_point> timestamp;
    std::optional<std::string> mediaType;  // "image" or "video"

    bool operator==(const ReelpullItem&) const = default;
};

}  // namespace quillary
