#include "QuillaryCore/Instagram/InstagramMediaRouter.hpp"

#include "Platform/Unicode/CaseMapping.hpp"

namespace quillary {

InstagramMediaRoute InstagramMediaRouter::route(const std::optional<std::string>& mediaType, bool hasMedia) {
    if (mediaType) {
        std::string type = platform::unicode::lowercased(*mediaType);
        if (type == "video") return InstagramMediaRoute::transcribe;
        if (type == "image") return InstagramMediaRoute::ocr;
        if (type == "graphsidecar") return InstagramMediaRoute::both;
    }
    return hasMedia ? InstagramMediaRoute::ocr : InstagramMediaRoute::captionOnly;
}

}  // namespace quillary
