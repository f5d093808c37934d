#include "QuillaryCore/Ingest/MetadataRefresher.hpp"

#include <optional>
#include <string>

#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/Url.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Security/URLSafetyError.hpp"
#include "QuillaryCore/Sources/RSSManifest.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary::MetadataRefresher {
namespace {

constexpr const char* kComponent = "MetadataRefresher";

std::optional<std::string> presentUnlessEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

std::string orPlaceholder(const std::string& text, const char* placeholder = "(empty)") {
    return text.empty() ? placeholder : text;
}

RefreshedMetadata fetchPodcast(const Show& show, const RedirectValidatingSession& session, std::stop_token stop) {
    // Feed addresses of private podcasts carry tokens in their query.
    const std::string loggedURL = URLSafety::loggableURL(show.rss);
    Log::info(kComponent, "fetching podcast feed", {{"slug", show.slug}, {"url", loggedURL}});
    std::string url;
    try {
        url = URLSafety::safeURL(show.rss, false, session.policy());
    } catch (const URLSafetyError& error) {
        Log::error(kComponent, "podcast URL safety violation",
                   {{"slug", show.slug}, {"url", loggedURL}, {"error", error.logDescription()}});
        throw;
    }
    if (!platform::http::Url::parse(url)) {
        Log::error(kComponent, "malformed podcast feed URL", {{"slug", show.slug}, {"url", loggedURL}});
        throw platform::http::HttpError(platform::http::HttpError::Code::unsupportedURL,
                                        "the feed address of the show is not a valid URL");
    }
    const std::string body =
        URLSafety::boundedData(url, URLSafety::maxFeedBytes, podcastTimeoutSeconds, std::nullopt, session, stop);
    Log::debug(kComponent, "podcast feed fetched", {{"slug", show.slug}, {"bytes", std::to_string(body.size())}});

    const std::string title = RSSManifest::parseFeedTitle(body);
    const std::string author = RSSManifest::parseFeedAuthor(body);
    const std::string artwork = RSSManifest::parseFeedArtwork(body);
    Log::info(kComponent, "podcast metadata parsed",
              {{"slug", show.slug},
               {"title", orPlaceholder(title)},
               {"author", orPlaceholder(author)},
               {"artwork", orPlaceholder(artwork)}});
    return RefreshedMetadata{presentUnlessEmpty(title), presentUnlessEmpty(author), presentUnlessEmpty(artwork),
                             std::nullopt};
}

std::optional<std::string> youtubeHandle(const Show& show) {
    try {
        YouTubeURL link = YouTubeURL::parse(show.rss);
        if (link.kind != YouTubeURL::Kind::handle) return std::nullopt;
        Log::debug(kComponent, "YouTube handle derived from URL", {{"slug", show.slug}, {"handle", link.value}});
        return link.value;
    } catch (const YouTubeURLError&) {
        return std::nullopt;
    }
}

RefreshedMetadata fetchYouTube(const Show& show, const YouTubeResolver& resolver, std::stop_token stop) {
    Log::info(kComponent, "resolving YouTube channel", {{"slug", show.slug}, {"url", URLSafety::loggableURL(show.rss)}});
    const std::string channelID = resolver.resolveChannelID(show.rss, stop);
    Log::debug(kComponent, "YouTube channel ID resolved", {{"slug", show.slug}, {"channelID", channelID}});
    const YouTubeResolver::ChannelPreview preview = resolver.channelPreview(channelID, stop);
    Log::info(kComponent, "YouTube channel preview fetched",
              {{"slug", show.slug}, {"title", preview.title}, {"artwork", orPlaceholder(preview.artworkURL)}});
    const auto title = presentUnlessEmpty(preview.title);
    return RefreshedMetadata{title, title, presentUnlessEmpty(preview.artworkURL), youtubeHandle(show)};
}

RefreshedMetadata deriveInstagram(const Show& show) {
    Log::debug(kComponent, "deriving Instagram handle (no network)",
               {{"slug", show.slug}, {"rss", URLSafety::loggableURL(show.rss)}});
    InstagramURL link{};
    try {
        link = InstagramURL::parse(show.rss);
    } catch (const InstagramURLError&) {
        Log::warn(kComponent, "could not parse Instagram handle from rss field",
                  {{"slug", show.slug}, {"rss", URLSafety::loggableURL(show.rss)}});
        return {};
    }
    std::optional<std::string> handle;
    if (link.kind == InstagramURL::Kind::reel || link.kind == InstagramURL::Kind::post) {
        Log::debug(kComponent, "Instagram URL is a reel/post shortcode — no handle", {{"slug", show.slug}});
    } else {
        handle = link.value;
    }
    Log::info(kComponent, "Instagram metadata derived", {{"slug", show.slug}, {"handle", handle.value_or("(none)")}});
    return RefreshedMetadata{handle, std::nullopt, std::nullopt, handle};
}

}  // namespace

RefreshedMetadata fetch(const Show& show, const YouTubeResolver& youtubeResolver,
                        const RedirectValidatingSession& session, std::stop_token stop) {
    Log::debug(kComponent, "fetch started", {{"slug", show.slug}, {"source", show.source}});
    const std::optional<ShowSourceKind> kind = show.sourceKind();
    if (kind == ShowSourceKind::podcast) return fetchPodcast(show, session, stop);
    if (kind == ShowSourceKind::youtube) return fetchYouTube(show, youtubeResolver, stop);
    if (kind == ShowSourceKind::instagram) return deriveInstagram(show);
    Log::warn(kComponent, "unknown source — skipping", {{"slug", show.slug}, {"source", show.source}});
    return {};
}

}  // namespace quillary::MetadataRefresher
