#include "QuillaryCore/YouTube/YouTubeResolverError.hpp"

namespace quillary {

YouTubeResolverError YouTubeResolverError::notResolved(const std::string& input) {
    return {Kind::notResolved, input, "Couldn't find a YouTube channel for \"" + input + "\"."};
}

YouTubeResolverError YouTubeResolverError::ytdlpFailed(const std::string& message) {
    return {Kind::ytdlpFailed, message, "yt-dlp failed: " + message};
}

YouTubeResolverError YouTubeResolverError::ytdlpMissing() {
    return {Kind::ytdlpMissing, "", "yt-dlp is not installed. Install it from the first-run setup."};
}

}  // namespace quillary
