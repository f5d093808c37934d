#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"
#include "QuillaryCore/YouTube/YouTubeManifest.hpp"
#include "QuillaryCore/YouTube/YouTubeResolverError.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary {

// Any YouTube link to the channel id it belongs to, a channel's preview
// from its public feed, and its videos and Shorts through yt-dlp's flat
// listing. yt-dlp runs only when the link itself does not carry the id.
class YouTubeResolver {
public:
    struct ChannelPreview {
        std::string channelID;
        std::string title;
        int videoCount = 0;
        bool videoCountIsLowerBound = true;  // the feed holds only recent uploads
        std::string artworkURL;
        bool operator==(const ChannelPreview&) const = default;
    };

    struct RSSPreview {
        std::string title;
        int entryCount = 0;
        std::string firstThumbnailURL;
        bool operator==(const RSSPreview&) const = default;
    };

    static constexpr double resolveTimeoutSeconds = 120;
    static constexpr double tabTimeoutSeconds = 300;
    static constexpr double previewTimeoutSeconds = 30;

    explicit YouTubeResolver(BinaryManager binaryManager, Subprocess subprocess = {},
                             std::optional<RedirectValidatingSession> session = std::nullopt);

    // Throws YouTubeResolverError, SubprocessError.
    std::string resolveChannelID(const std::string& input, std::stop_token stop = {}) const;
    // Videos tab, then Shorts tab, never in parallel; either tab's error ends
    // the call. `dateAfter` is "YYYY-MM-DD".
    std::vector<YouTubeManifest::Entry> enumerateVideos(const std::string& channelID, std::optional<int> limit,
                                                        const std::optional<std::string>& dateAfter,
                                                        bool includeVideos, bool includeShorts,
                                                        std::stop_token stop = {}) const;
    // Throws URLSafetyError and the fetch's errors; an unreadable body gives
    // an empty or partial preview.
    ChannelPreview channelPreview(const std::string& channelID, std::stop_token stop = {}) const;

    static std::string channelVideosURL(std::string_view channelID);
    static std::string channelShortsURL(std::string_view channelID);
    // The first line, trimmed of blanks and tabs, that is a channel id.
    static std::optional<std::string> firstChannelID(std::string_view text);
    static RSSPreview parseRSSPreview(std::string_view data);

private:
    std::string runYtDlp(const std::vector<std::string>& arguments, double timeoutSeconds,
                         std::stop_token stop) const;
    std::vector<YouTubeManifest::Entry> enumerateTab(const std::string& url, std::optional<int> limit,
                                                     const std::optional<std::string>& dateAfter,
                                                     std::stop_token stop) const;

    BinaryManager binaryManager_;
    Subprocess subprocess_;
    RedirectValidatingSession session_;
};

// A parsed link back to the address yt-dlp is given.
std::string resolveURL(const YouTubeURL& link);

}  // namespace quillary
