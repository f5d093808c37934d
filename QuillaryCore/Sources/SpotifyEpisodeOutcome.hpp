#pragma once

#include <optional>
#include <string>

namespace quillary {

// What a pasted Spotify link resolved to.
struct SpotifyEpisodeOutcome {
    enum class Kind { matched, showLink, episodeNotMatched, noPublicFeed, failed };

    Kind kind = Kind::failed;
    std::string showName;      // every case but failed
    std::string episodeTitle;  // matched
    std::string itemTitle;     // matched
    std::string audioURL;      // matched
    std::string feedURL;       // matched, episodeNotMatched
    std::string artworkURL;    // matched; empty when the hit has none
    std::string failureText;   // failed

    static SpotifyEpisodeOutcome matched(std::string showName, std::string episodeTitle, std::string itemTitle,
                                         std::string audioURL, std::string feedURL, std::string artworkURL);
    static SpotifyEpisodeOutcome showLink(std::string showName);
    static SpotifyEpisodeOutcome episodeNotMatched(std::string showName, std::string feedURL);
    static SpotifyEpisodeOutcome noPublicFeed(std::string showName);
    static SpotifyEpisodeOutcome failed(std::string text);

    std::optional<std::string> optionalShowName() const {
        if (kind == Kind::failed) return std::nullopt;
        return showName;
    }

    bool operator==(const SpotifyEpisodeOutcome&) const = default;
};

}  // namespace quillary
