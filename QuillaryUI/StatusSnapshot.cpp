#include "QuillaryUI/StatusSnapshot.hpp"

namespace quillary::ui {

std::string_view rawValue(ShowHealth health) { return health == ShowHealth::orphaned ? "orphaned" : "unreachable"; }

std::optional<ShowHealth> showHealthFromRawValue(std::string_view text) {
    if (text == "orphaned") return ShowHealth::orphaned;
    if (text == "unreachable") return ShowHealth::unreachable;
    return std::nullopt;
}

}  // namespace quillary::ui
