#include "QuillaryCore/Knowledge/YouTubeDescriptionFetcher.hpp"

#include "Platform/Http/UrlComponents.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"

namespace quillary {

YouTubeDescriptionFetcher::YouTubeDescriptionFetcher(std::optional<RedirectValidatingSession> session)
    : session_(session ? std::move(*session) : URLSafety::redirectValidatingSession()) {}

std::optional<std::string> YouTubeDescriptionFetcher::videoID(std::string_view mediaURL) {
    const auto parts = platform::http::UrlComponents::parse(mediaURL);
    if (!parts || !parts->host || !YouTubeLinkRules::isOnYouTubeDomain(*parts->host)) return std::nullopt;
    const auto item = parts->firstQueryItem("v");
    if (!item || !item->value || item->value->empty()) return std::nullopt;
    return item->value;
}

std::string YouTubeDescriptionFetcher::feedURL(std::string_view videoID) {
    // The id comes from a stored address: encoded, it cannot add query items.
    return "https://www.youtube.com/feeds/videos.xml?" + platform::http::encodedQuery({{"v", std::string(videoID)}});
}

std::optional<std::string> YouTubeDescriptionFetcher::fetchDescription(const Episode& episode,
                                                                       std::stop_token stop) const {
    const auto id = videoID(episode.mp3Url);
    if (!id) return std::nullopt;
    for (const ManifestEntry& entry : fetchManifest(feedURL(*id), session_, stop)) {
        if (entry.guid == *id || entry.guid == episode.guid) return entry.description;
    }
    return std::nullopt;
}

}  // namespace quillary
