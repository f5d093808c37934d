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
    for (BackfillMode mode : {BackfillMode::all, BackfillMode::lastN, BackfillMode::sinceDate, BackfillMode::onlyNew}) {
        if (rawValue(mode) == text) return mode;
    }
    return std::nullopt;
}

}  // namespace quillary
