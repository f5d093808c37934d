#include "QuillaryCore/State/EpisodeFilterLogic.hpp"

#include <algorithm>
#include <array>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Collation.hpp"
#include "Platform/Unicode/Normalization.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary::EpisodeFilterLogic {
namespace {

constexpr std::array<SortKey, 3> kSortKeys = {SortKey::title, SortKey::date, SortKey::duration};

std::string comparable(std::string_view text) {
    return platform::unicode::nfc(platform::unicode::lowercased(text));
}

bool matchesQuery(const Episode& episode, const std::string& query) {
    return comparable(episode.title).find(query) != std::string::npos ||
           comparable(episode.description.value_or("")).find(query) != std::string::npos;
}

// The day a publication date falls on for the user. A stored instant is
// moved into the user's time zone, so that a bound picked as a local day
// keeps what was published on that day there; a date-only or unreadable
// text is compared as it is written.
std::string publicationDay(const std::string& pubDate) {
    if (const std::optional<TimeText::TimePoint> instant = TimeText::parse(pubDate)) {
        return TimeText::localDay(*instant);
    }
    return platform::unicode::nfc(pubDate);
}

}  // namespace

std::string_view rawValue(SortKey key) {
    switch (key) {
        case SortKey::title:
            return "Title";
        case SortKey::date:
            return "Date";
        case SortKey::duration:
            return "Duration";
    }
    return "Title";
}

std::optional<SortKey> sortKeyFromRawValue(std::string_view text) {
    for (SortKey key : kSortKeys) {
        if (rawValue(key) == text) return key;
    }
    return std::nullopt;
}

std::vector<SortKey> allSortKeys() { return {kSortKeys.begin(), kSortKeys.end()}; }

std::vector<Episode> filter(const std::vector<Episode>& episodes, std::string_view query,
                            std::optional<TimePoint> dateFrom, std::optional<TimePoint> dateTo) {
    const std::string needle = comparable(platform::unicode::trimmingWhitespace(query));
    const std::optional<std::string> firstDay = dateFrom ? std::optional(TimeText::localDay(*dateFrom)) : std::nullopt;
    const std::optional<std::string> dayAfterLast =
        dateTo ? std::optional(TimeText::localDay(*dateTo, 1)) : std::nullopt;
    std::vector<Episode> kept;
    for (const Episode& episode : episodes) {
        if (!needle.empty() && !matchesQuery(episode, needle)) continue;
        if (firstDay || dayAfterLast) {
            const std::string day = publicationDay(episode.pubDate);
            if (firstDay && day < *firstDay) continue;
            if (dayAfterLast && !(day < *dayAfterLast)) continue;
        }
        kept.push_back(episode);
    }
    return kept;
}

std::vector<Episode> sort(std::vector<Episode> episodes, SortKey key, bool ascending) {
    auto before = [&](const Episode& a, const Episode& b) {
        switch (key) {
            case SortKey::title: {
                const int order = platform::unicode::compareInUserLocale(a.title, b.title);
                return ascending ? order < 0 : order > 0;
            }
            case SortKey::date: {
                const std::string left = platform::unicode::nfc(a.pubDate);
                const std::string right = platform::unicode::nfc(b.pubDate);
                return ascending ? left < right : right < left;
            }
            case SortKey::duration: {
                const std::int64_t left = a.durationSec.value_or(0);
                const std::int64_t right = b.durationSec.value_or(0);
                return ascending ? left < right : right < left;
            }
        }
        return false;
    };
    std::stable_sort(episodes.begin(), episodes.end(), before);
    return episodes;
}

}  // namespace quillary::EpisodeFilterLogic
