#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// A Spotify show or episode link, web or "spotify:" form.
struct SpotifyURL {
    enum class Kind { episode, show };

    static constexpr const char* webHost = "open.spotify.com";

    Kind kind;
    std::string id;  // letters and digits, case as written

    bool operator==(const SpotifyURL&) const = default;

    static std::optional<SpotifyURL> parse(std::string_view text);
};

// "episode" or "show".
std::string rawValue(SpotifyURL::Kind kind);

}  // namespace quillary
