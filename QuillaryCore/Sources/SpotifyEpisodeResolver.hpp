#pragma once

#include <stop_token>
#include <string>

#include "QuillaryCore/Sources/PodcastSearch.hpp"
#include "QuillaryCore/Sources/SpotifyEpisodeOutcome.hpp"
#include "QuillaryCore/Sources/SpotifyResolveCache.hpp"
#include "QuillaryCore/Sources/SpotifyResolver.hpp"

namespace quillary {

// A Spotify episode link to the same episode in the show's public feed:
// Spotify's page names show and episode, the directory finds the show, and
// the feed item whose title matches best is the one. Never throws.
class SpotifyEpisodeResolver {
public:
    static constexpr const char* failureText =
        "Couldn't read the Spotify page. Either the show is Spotify-exclusive (no public feed), or Spotify is "
        "rate-limiting \u2014 wait a moment and try again, or use Add Subscription \u25b8 Podcast.";
    static constexpr double showThreshold = 0.5;
    static constexpr double episodeThreshold = 0.6;

    explicit SpotifyEpisodeResolver(SpotifyResolver spotify = SpotifyResolver(),
                                    std::string directoryEndpoint = PodcastSearch::searchHost,
                                    SpotifyResolveCache& cache = SpotifyResolveCache::shared());

    SpotifyEpisodeOutcome resolve(const std::string& link, const std::string& country, std::stop_token stop = {}) const;

private:
    SpotifyEpisodeOutcome resolveUncached(const std::string& link, const std::string& country,
                                          std::stop_token stop) const;

    SpotifyResolver spotify_;
    std::string directoryEndpoint_;
    SpotifyResolveCache& cache_;
};

}  // namespace quillary
