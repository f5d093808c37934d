#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary::EpisodeFilterLogic {

using TimePoint = std::chrono::system_clock::time_point;

// The orderings of a show's episode list, in this order.
enum class SortKey { title, date, duration };

// "Title", "Date", "Duration".
std::string_view rawValue(SortKey key);
// None for any other text, "title" in lower case included.
std::optional<SortKey> sortKeyFromRawValue(std::string_view text);
std::vector<SortKey> allSortKeys();

// The episodes that pass every active test, in input order. The query
// (trimmed of blanks, letter case ignored) must occur in the title or the
// description. The bounds are days of the user's calendar, both kept: a
// publication date that names an instant counts on its day in the user's
// time zone, a date-only text as written.
std::vector<Episode> filter(const std::vector<Episode>& episodes, std::string_view query,
                            std::optional<TimePoint> dateFrom, std::optional<TimePoint> dateTo);

// Stable in both directions. Titles in the user's locale's order, dates as
// texts, durations with an absent one counting as 0.
std::vector<Episode> sort(std::vector<Episode> episodes, SortKey key, bool ascending);

}  // namespace quillary::EpisodeFilterLogic
