#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// A text that is no recognised YouTube link; carries the trimmed input.
class YouTubeURLError : public platform::Error {
public:
    explicit YouTubeURLError(std::string input);
    const std::string& input() const { return input_; }
    // unrecognised("<input>")
    std::string logDescription() const override;
    bool operator==(const YouTubeURLError& other) const { return input_ == other.input_; }

private:
    std::string input_;
};

// A YouTube link reduced to what it names and the one value that names it:
// a video id (11 characters), a channel id ("UC" and 22 more), a handle
// without "@", a channel address only yt-dlp can resolve, or a playlist id.
struct YouTubeURL {
    enum class Kind { video, channelID, handle, channelURL, playlist };

    Kind kind;
    std::string value;

    bool operator==(const YouTubeURL&) const = default;

    // Throws YouTubeURLError for any text that is none of the five kinds.
    static YouTubeURL parse(std::string_view text);

    // The public Atom feeds; the id is appended as it is.
    static std::string rssURL(std::string_view channelID);
    static std::string rssURLForPlaylist(std::string_view playlistID);
    // The channel_id query item of any URL, or empty.
    static std::string channelID(std::string_view feedURL);

    static bool isVideoID(std::string_view text);
    static bool isChannelID(std::string_view text);
};

// "video", "channel_id", "handle", "channel_url", "playlist".
std::string rawValue(YouTubeURL::Kind kind);
std::optional<YouTubeURL::Kind> youTubeURLKind(std::string_view rawValue);

namespace YouTubePlaylistURL {
// The `list` item of a link on any YouTube or short-link host, when it is
// letters, digits, "_" and "-" only; the path is not examined.
std::optional<std::string> playlistID(std::string_view text);
}  // namespace YouTubePlaylistURL

}  // namespace quillary
