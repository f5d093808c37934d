#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Sources/SpotifyURL.hpp"

namespace quillary {

struct SpotifyResolved {
    SpotifyURL::Kind kind;
    std::string showName;                     // never empty
    std::optional<std::string> episodeTitle;  // present and not empty for episodes
    bool operator==(const SpotifyResolved&) const = default;
};

class SpotifyResolverError : public platform::Error {
public:
    enum class Kind { notSpotifyURL, fetchFailed, metadataNotFound };
    explicit SpotifyResolverError(Kind kind);
    Kind kind() const { return kind_; }
    // The case name: notSpotifyURL, fetchFailed or metadataNotFound.
    std::string logDescription() const override;

private:
    Kind kind_;
};

// The show name (and episode title) of a Spotify link, read from Spotify's
// public embed page; Spotify's own audio is never fetched.
class SpotifyResolver {
public:
    static constexpr double timeoutSeconds = 30;
    static constexpr const char* userAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 "
        "Safari/605.1.15";

    // `embedBase` is where the embed pages are fetched from: Spotify's web
    // player unless a test says otherwise.
    explicit SpotifyResolver(std::optional<RedirectValidatingSession> session = std::nullopt,
                             std::string embedBase = std::string("https://") + SpotifyURL::webHost);

    // Throws SpotifyResolverError.
    SpotifyResolved resolve(const std::string& link, std::stop_token stop = {}) const;

    static std::optional<SpotifyResolved> parseEmbedMetadata(std::string_view html, SpotifyURL::Kind kind);
    static std::optional<SpotifyResolved> parseOGMetadata(std::string_view html, SpotifyURL::Kind kind);
    // " · "-separated description without a trailing "Episode" or "Podcast".
    static std::string showNameFromDescription(std::string_view description);
    static std::string decodeEntities(std::string_view text);

    const RedirectValidatingSession& session() const { return session_; }

private:
    RedirectValidatingSession session_;
    std::string embedBase_;
};

}  // namespace quillary
