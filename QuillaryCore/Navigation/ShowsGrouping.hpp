#pragma once

#include <optional>
#include <string_view>

namespace quillary {

// How the shows list is grouped; kept in the user defaults by raw value.
enum class ShowsGrouping { byShow, byPerson };

namespace ShowsGroupings {

inline constexpr ShowsGrouping defaultGrouping = ShowsGrouping::byShow;
inline constexpr std::string_view storageKey = "showsGrouping";

// "byShow", "byPerson".
std::string_view rawValue(ShowsGrouping grouping);
// None for an unknown text.
std::optional<ShowsGrouping> fromRawValue(std::string_view text);
// `byPerson` exactly for "byPerson"; `byShow` for anything else or nothing.
ShowsGrouping resolve(std::optional<std::string_view> rawValue);

}  // namespace ShowsGroupings
}  // namespace quillary
