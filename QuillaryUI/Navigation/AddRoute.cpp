#include "QuillaryUI/Navigation/AddRoute.hpp"

namespace quillary::ui {

std::string_view caseName(AddRoute::Kind kind) {
    switch (kind) {
    case AddRoute::Kind::podcast: return "podcast";
    case AddRoute::Kind::instagram: return "instagram";
    case AddRoute::Kind::oneOff: return "oneOff";
    case AddRoute::Kind::youtube: return "youtube";
    case AddRoute::Kind::opml: return "opml";
    case AddRoute::Kind::genericSubscribe: return "genericSubscribe";
    case AddRoute::Kind::localImport: return "localImport";
    case AddRoute::Kind::csvList: return "csvList";
    case AddRoute::Kind::folderWatch: return "folderWatch";
    }
    return "podcast";
}

}  // namespace quillary::ui
