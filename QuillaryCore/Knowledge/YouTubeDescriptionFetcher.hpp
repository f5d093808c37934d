#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "QuillaryCore/Knowledge/DescriptionFetcher.hpp"

namespace quillary {

// Descriptions of YouTube videos from YouTube's public feed, for episodes
// whose media address is a watch page on YouTube's web host.
class YouTubeDescriptionFetcher : public DescriptionFetcher {
public:
    explicit YouTubeDescriptionFetcher(std::optional<RedirectValidatingSession> session = std::nullopt);

    // Nothing, without a request, for an address off YouTube's web domain
    // (short links too) or without a "v" value.
    std::optional<std::string> fetchDescription(const Episode& episode, std::stop_token stop) const override;

    // The "v" item of a link on youtube.com or any of its subdomains.
    static std::optional<std::string> videoID(std::string_view mediaURL);
    static std::string feedURL(std::string_view videoID);

private:
    RedirectValidatingSession session_;
};

}  // namespace quillary
