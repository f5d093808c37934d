#include "QuillaryCore/Models/BackfillPolicy.hpp"

#include <algorithm>

#include "Platform/Unicode/Characters.hpp"

namespace quillary {
namespace {

// Characters [from, to) of the list are all numbers.
bool allNumbers(const std::vector<std::string>& characters, std::size_t from, std::size_t to) {
    return std::all_of(characters.begin() + static_cast<std::ptrdiff_t>(from),
                       characters.begin() + static_cast<std::ptrdiff_t>(to),
                       [](const std::string& character) { return platform::unicode::isNumber(character); });
}

std::set<std::string> allGuids(const std::vector<GuidAndDate>& episodes) {
    std::set<std::string> guids;
    for (const auto& episode : episodes) guids.insert(episode.first);
    return guids;
}

std::set<std::string> newestGuids(std::vector<GuidAndDate> episodes, std::int64_t n) {
    if (n < 1) return {};
    // Known dates first, newest first; unknown dates last.
    std::stable_sort(episodes.begin(), episodes.end(), [](const GuidAndDate& a, const GuidAndDate& b) {
        if (a.second.empty() != b.second.empty()) return !a.second.empty();
        return a.second > b.second;
    });
    std::set<std::string> guids;
    for (std::size_t i = 0; i < episodes.size() && static_cast<std::int64_t>(i) < n; ++i) {
        guids.insert(episodes[i].first);
    }
    return guids;
}

std::set<std::string> datedFrom(const std::vector<GuidAndDate>& episodes, const std::string& start, bool inclusive) {
    if (!BackfillPolicy::isValidISODate(start)) return {};
    std::set<std::string> guids;
    for (const auto& [guid, date] : episodes) {
        if (!BackfillPolicy::isValidISODate(date)) continue;
        if (inclusive ? date >= start : date > start) guids.insert(guid);
    }
    return guids;
}

}  // namespace

BackfillPolicy BackfillPolicy::forShow(const Show& show) {
    BackfillPolicy policy;
    policy.mode = backfillModeFromRawValue(show.backfillMode).value_or(BackfillMode::all);
    policy.n = show.backfillN;
    policy.sinceDate = show.backfillSince;
    policy.subscribedAt = show.addedAt;
    return policy;
}

bool BackfillPolicy::isValidISODate(const std::string& text) {
    // Characters as the user sees them; only the first ten are looked at.
    const std::vector<std::string> day =
        platform::unicode::graphemeClusters(platform::unicode::graphemePrefix(text, 10));
    if (day.size() < 10) return false;
    return day[4] == "-" && day[7] == "-" && allNumbers(day, 0, 4) && allNumbers(day, 5, 7) && allNumbers(day, 8, 10);
}

std::set<std::string> BackfillPolicy::inScopeGuids(const std::vector<GuidAndDate>& episodes) const {
    switch (mode) {
        case BackfillMode::all: return allGuids(episodes);
        case BackfillMode::lastN: return newestGuids(episodes, n);
        case BackfillMode::sinceDate: return datedFrom(episodes, sinceDate, true);
        case BackfillMode::onlyNew: return datedFrom(episodes, subscribedAt, false);
    }
    return allGuids(episodes);
}

}  // namespace quillary
