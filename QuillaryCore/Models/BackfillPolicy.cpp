#include "QuillaryCore/Models/BackfillPolicy.hpp"

#include <algorithm>

namespace quillary {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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
    if (!BackfillPolicy::isValidDate(start)) return {};
    std::set<std::string> guids;
    for (const auto& [guid, date] : episodes) {
        if (!BackfillPolicy::isValidDate(date)) continue;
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

bool BackfillPolicy::isValidDate(const std::string& text) {
    if (text.size() < 10) return false;
    const std::string_view day(text.data(), 10);
    return day[4] == '-' && day[7] == '-' && allDigits(day.substr(0, 4)) && allDigits(day.substr(5, 2)) &&
           allDigits(day.substr(8, 2));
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
