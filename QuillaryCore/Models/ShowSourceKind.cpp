#include "QuillaryCore/Models/ShowSourceKind.hpp"

namespace quillary {

std::string_view rawValue(ShowSourceKind kind) {
    switch (kind) {
        case ShowSourceKind::podcast: return "podcast";
        case ShowSourceKind::youtube: return "youtube";
        case ShowSourceKind::instagram: return "instagram";
        case ShowSourceKind::ytdlp: return "ytdlp";
        case ShowSourceKind::local: return "local";
    }
    return "podcast";
}

std::optional<ShowSourceKind> showSourceKindFromRawValue(std::string_view text) {
    for (ShowSourceKind kind : {ShowSourceKind::podcast, ShowSourceKind::youtube, ShowSourceKind::instagram,
                                ShowSourceKind::ytdlp, ShowSourceKind::local}) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

}  // namespace quillary
