#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// A recognised YouTube link: what it points at and the value that names it.
struct YouTubeURL {
    enum class Kind { video, channelID, handle, channelURL, playlist };

    Kind kind;
    std::string value;

    // None for a text that is not a YouTube link. A path beginning with "/@"
    // is a handle, its value the first path component without the "@".
    static std::optional<YouTubeURL> parse(std::string_view link);

    bool operator==(const YouTubeURL&) const = default;
};

}  // namespace quillary
