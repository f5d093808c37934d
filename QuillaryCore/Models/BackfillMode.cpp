#include "QuillaryCore/Models/BackfillMode.hpp"

namespace quillary {

std::string_view rawValue(BackfillMode mode) {
    switch (mode) {
        case BackfillMode::all: return "all";
        case BackfillMode::lastN: return "last_n";
        case BackfillMode::sinceDate: return "since_date";
        case BackfillMode::onlyNew: return "only_new";
    }
    return "all";
}

std::optional<BackfillMode> backfillModeFromRawValue(std::string_view text) {
    for (BackfillMode mode : allBackfillModes) {
        if (rawValue(mode) == text) return mode;
    }
    return std::nullopt;
}

std::string_view displayName(BackfillMode mode) {
    switch (mode) {
        case BackfillMode::all: return "All episodes";
        case BackfillMode::lastN: return "Last N";
        case BackfillMode::sinceDate: return "Since date";
        case BackfillMode::onlyNew: return "Only new from now";
    }
    return "All episodes";
}

}  // namespace quillary
