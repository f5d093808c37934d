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

std::string YouTubeResolverError::logDescription() const {
    switch (kind_) {
        case Kind::notResolved: return "notResolved(\"" + detail_ + "\")";
        case Kind::ytdlpFailed: return "ytdlpFailed(\"" + detail_ + "\")";
        case Kind::ytdlpMissing: return "ytdlpMissing";
    }
    return "ytdlpMissing";
}

}  // namespace quillary
