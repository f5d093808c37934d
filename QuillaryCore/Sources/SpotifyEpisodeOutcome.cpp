#include "QuillaryCore/Sources/SpotifyEpisodeOutcome.hpp"

namespace quillary {
namespace {

SpotifyEpisodeOutcome outcome(SpotifyEpisodeOutcome::Kind kind, std::string showName) {
    SpotifyEpisodeOutcome result;
    result.kind = kind;
    result.showName = std::move(showName);
    return result;
}

}  // namespace

SpotifyEpisodeOutcome SpotifyEpisodeOutcome::matched(std::string showName, std::string episodeTitle,
                                                     std::string itemTitle, std::string audioURL, std::string feedURL,
                                                     std::string artworkURL) {
    SpotifyEpisodeOutcome result = outcome(Kind::matched, std::move(showName));
    result.episodeTitle = std::move(episodeTitle);
    result.itemTitle = std::move(itemTitle);
    result.audioURL = std::move(audioURL);
    result.feedURL = std::move(feedURL);
    result.artworkURL = std::move(artworkURL);
    return result;
}

SpotifyEpisodeOutcome SpotifyEpisodeOutcome::showLink(std::string showName) {
    return outcome(Kind::showLink, std::move(showName));
}

SpotifyEpisodeOutcome SpotifyEpisodeOutcome::episodeNotMatched(std::string showName, std::string feedURL) {
    SpotifyEpisodeOutcome result = outcome(Kind::episodeNotMatched, std::move(showName));
    result.feedURL = std::move(feedURL);
    return result;
}

SpotifyEpisodeOutcome SpotifyEpisodeOutcome::noPublicFeed(std::string showName) {
    return outcome(Kind::noPublicFeed, std::move(showName));
}

SpotifyEpisodeOutcome SpotifyEpisodeOutcome::failed(std::string text) {
    SpotifyEpisodeOutcome result = outcome(Kind::failed, "");
    result.failureText = std::move(text);
    return result;
}

}  // namespace quillary
