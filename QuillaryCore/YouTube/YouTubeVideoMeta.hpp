#pragma once

#include <optional>
#include <string>

namespace quillary {

// A video's metadata as yt-dlp reports it.
struct YouTubeVideoMeta {
    std::string videoID;
    std::string title;
    std::optional<std::string> channelID;
    std::optional<std::string> channelHandle;
    std::optional<std::string> channelName;
    std::optional<std::string> language;
    std::optional<double> aspectRatio;

    bool operator==(const YouTubeVideoMeta&) const = default;
};

}  // namespace quillary
