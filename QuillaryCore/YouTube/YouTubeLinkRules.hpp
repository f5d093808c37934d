#pragma once

#include <string>
#include <string_view>

namespace quillary {

// The rules for "is this a YouTube link". The callers ask different
// questions, so each rule is named here once instead of being spelled out
// where it is used.
struct YouTubeLinkRules {
    // A video page yt-dlp should fetch: the host, compared without case, is
    // youtube.com, www.youtube.com, m.youtube.com or the short-link host
    // youtu.be. YouTube Music and look-alike paths on other hosts are not.
    static bool isVideoPageURL(const std::string& url);
    // An address the caption-first route should try: any text that mentions
    // youtube.com or youtu.be, because stored media addresses also come from
    // redirects and mirrors whose host is not YouTube's own.
    static bool mentionsYouTube(std::string_view text);
    // A host whose pages list a channel's videos. Short links name videos
    // only, so youtu.be is not one.
    static bool isChannelHost(const std::string& host);
    // A host under youtube.com, the domain itself included, compared
    // without case: a video's watch page is found there whichever of
    // YouTube's own hosts the address names.
    static bool isOnYouTubeDomain(const std::string& host);
    // A lower-case host of YouTube or of its media and image servers
    // (googlevideo, ytimg): a downloaded file's address names these rather
    // than YouTube itself, and still tells where the file came from.
    static bool isServedByYouTube(std::string_view lowercasedHost);
};

}  // namespace quillary
