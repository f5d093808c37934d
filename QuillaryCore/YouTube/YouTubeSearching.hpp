#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quillary {

struct YouTubeChannelHit {
    std::string channelID;
    std::string name;  // never empty
    std::optional<std::string> handle;
    std::optional<std::int64_t> subscriberCount;
    std::optional<std::string> thumbnailURL;
    std::string channelURL;
    std::optional<std::string> description;
    bool isVerified = false;

    const std::string& id() const { return channelID; }
    bool operator==(const YouTubeChannelHit&) const = default;
};

struct YouTubeVideoHit {
    std::string videoID;
    std::string title;
    std::optional<std::string> channelName;
    std::optional<std::string> channelURL;
    std::optional<double> duration;
    std::optional<std::int64_t> viewCount;
    std::optional<std::string> thumbnailURL;

    const std::string& id() const { return videoID; }
    std::string videoURL() const { return "https://www.youtube.com/watch?v=" + videoID; }
    bool operator==(const YouTubeVideoHit&) const = default;
};

// Finding YouTube channels and videos by free text, and a channel's latest
// uploads. Never throws: every failure is an empty list.
class YouTubeSearching {
public:
    virtual ~YouTubeSearching() = default;
    virtual std::vector<YouTubeChannelHit> searchChannels(const std::string& query, int limit,
                                                          std::stop_token stop = {}) const = 0;
    virtual std::vector<YouTubeVideoHit> searchVideos(const std::string& query, int limit,
                                                      std::stop_token stop = {}) const = 0;
    virtual std::vector<YouTubeVideoHit> latestVideos(const std::string& channelURL, int limit,
                                                      std::stop_token stop = {}) const = 0;
};

}  // namespace quillary
