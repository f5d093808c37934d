#pragma once

#include <optional>
#include <string>

namespace quillary {

// How an Instagram post is to be processed.
enum class InstagramMediaRoute {
    transcribe,   // a video: transcribe its audio
    ocr,          // an image: recognise its text
    both,         // a carousel: transcribe and recognise text
    captionOnly,  // nothing to process but the caption
};

struct InstagramMediaRouter {
    // "video", "image" and "graphsidecar" in any letter case choose their
    // route; any other or no media type means text recognition when there is
    // media, else the caption alone.
    static InstagramMediaRoute route(const std::optional<std::string>& mediaType, bool hasMedia);
};

}  // namespace quillary
