#include "QuillaryCore/Sources/SpotifyEpisodeResolver.hpp"

#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/Sources/RSSManifest.hpp"
#include "QuillaryCore/Sources/SpotifyEpisodeMatcher.hpp"

namespace quillary {
namespace {

constexpr const char* kComponent = "Spotify";
constexpr int kDirectoryLimit = 25;
constexpr double kDirectoryTimeoutSeconds = 10;
constexpr double kFeedTimeoutSeconds = 30;

}  // namespace

SpotifyEpisodeResolver::SpotifyEpisodeResolver(SpotifyResolver spotify, std::string directoryEndpoint,
                                               SpotifyResolveCache& cache)
    : spotify_(std::move(spotify)), directoryEndpoint_(std::move(directoryEndpoint)), cache_(cache) {}

SpotifyEpisodeOutcome SpotifyEpisodeResolver::resolve(const std::string& link, const std::string& country,
                                                      std::stop_token stop) const {
    std::string trimmed = platform::unicode::trimmingWhitespaceAndNewlines(link);
    if (!trimmed.empty()) {
        if (auto hit = cache_.cached(trimmed)) {
            Log::info(kComponent, "Spotify: resolve cache hit", {{"url", URLSafety::loggableURL(trimmed)}});
            return *hit;
        }
    }
    SpotifyEpisodeOutcome outcome = resolveUncached(link, country, std::move(stop));
    if (!trimmed.empty() && outcome.kind != SpotifyEpisodeOutcome::Kind::failed) cache_.store(trimmed, outcome);
    return outcome;
}

SpotifyEpisodeOutcome SpotifyEpisodeResolver::resolveUncached(const std::string& link, const std::string& country,
                                                              std::stop_token stop) const {
    SpotifyResolved resolved{SpotifyURL::Kind::show, "", std::nullopt};
    try {
        resolved = spotify_.resolve(link, stop);
    } catch (const std::exception&) {
        return SpotifyEpisodeOutcome::failed(failureText);
    }
    const std::string& show = resolved.showName;
    std::string episode = platform::unicode::trimmingWhitespace(resolved.episodeTitle.value_or(""));
    if (resolved.kind == SpotifyURL::Kind::show || episode.empty()) return SpotifyEpisodeOutcome::showLink(show);

    std::vector<PodcastSearchResult> hits;
    try {
        hits = PodcastSearch::search(show, kDirectoryLimit, country, kDirectoryTimeoutSeconds, spotify_.session(),
                                     directoryEndpoint_, stop);
    } catch (const std::exception&) {
        // A failed search counts as no public feed.
    }
    auto hit = SpotifyEpisodeMatcher::bestShow(show, hits, showThreshold);
    if (!hit) {
        Log::info(kComponent, "Spotify: no public feed for show", {{"show", show}});
        return SpotifyEpisodeOutcome::noPublicFeed(show);
    }

    std::vector<ManifestEntry> entries;
    try {
        std::string feed = URLSafety::safeURL(hit->feedURL, false, spotify_.session().policy());
        entries = RSSManifest::build(URLSafety::boundedData(feed, URLSafety::maxFeedBytes, kFeedTimeoutSeconds,
                                                            std::nullopt, spotify_.session(), stop));
    } catch (const std::exception&) {
        Log::info(kComponent, "Spotify: feed fetch/parse failed",
                  {{"show", show}, {"feed", URLSafety::loggableURL(hit->feedURL)}});
        return SpotifyEpisodeOutcome::episodeNotMatched(show, hit->feedURL);
    }

    auto item = SpotifyEpisodeMatcher::bestMatch(*resolved.episodeTitle, entries, episodeThreshold);
    if (!item) {
        Log::info(kComponent, "Spotify: episode not matched in feed",
                  {{"show", show}, {"episode", *resolved.episodeTitle}, {"feedItems", std::to_string(entries.size())}});
        return SpotifyEpisodeOutcome::episodeNotMatched(show, hit->feedURL);
    }
    std::string artwork = hit->artworkURL.value_or("");
    Log::info(kComponent, "Spotify: episode matched to public feed item",
              {{"show", show},
               {"episode", *resolved.episodeTitle},
               {"item", item->title},
               {"audio", URLSafety::loggableURL(item->mp3URL)},
               {"artwork", artwork.empty() ? "none" : "yes"}});
    return SpotifyEpisodeOutcome::matched(show, *resolved.episodeTitle, item->title, item->mp3URL, hit->feedURL,
                                          artwork);
}

}  // namespace quillary
