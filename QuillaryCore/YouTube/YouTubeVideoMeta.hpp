#pragma once

#include <optional>
#include <stop_token>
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

// Anything that can tell a video's metadata; every failure gives nothing.
class YouTubeVideoMetadataFetching {
public:
    virtual ~YouTubeVideoMetadataFetching() = default;
    virtual std::optional<YouTubeVideoMeta> fetchMeta(const std::string& videoURL, std::stop_token stop) const = 0;
};

}  // namespace quillary
