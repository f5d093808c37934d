#include "QuillaryCore/Navigation/ShowsGrouping.hpp"

namespace quillary::ShowsGroupings {

std::string_view rawValue(ShowsGrouping grouping) {
    return grouping == ShowsGrouping::byPerson ? "byPerson" : "byShow";
}

std::optional<ShowsGrouping> fromRawValue(std::string_view text) {
    if (text == "byShow") return ShowsGrouping::byShow;
    if (text == "byPerson") return ShowsGrouping::byPerson;
    return std::nullopt;
}

ShowsGrouping resolve(std::optional<std::string_view> rawValue) {
    if (rawValue && *rawValue == "byPerson") return ShowsGrouping::byPerson;
    return ShowsGrouping::byShow;
}

}  // namespace quillary::ShowsGroupings
