#include "QuillaryCore/Models/YouTubeLinkAction.hpp"

namespace quillary {

std::string_view rawValue(YouTubeLinkAction action) {
    switch (action) {
        case YouTubeLinkAction::openAndExtract: return "open_and_extract";
        case YouTubeLinkAction::queueSilently: return "queue_silently";
    }
    return "open_and_extract";
}

std::optional<YouTubeLinkAction> youTubeLinkActionFromRawValue(std::string_view text) {
    for (YouTubeLinkAction action : allYouTubeLinkActions) {
        if (rawValue(action) == text) return action;
    }
    return std::nullopt;
}

}  // namespace quillary
