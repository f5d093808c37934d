#include "QuillaryCore/State/EpisodeFilterLogic.hpp"

#include <algorithm>
#include <ctime>

#include <gtest/gtest.h>

#include "tests/TestSupport/ScopedTimeZone.hpp"

namespace quillary {
namespace {

using EpisodeFilterLogic::SortKey;
using EpisodeFilterLogic::TimePoint;

Episode episode(const std::string& guid, const std::string& title = "", const std::string& pubDate = "") {
    Episode made;
    made.guid = guid;
    made.title = title;
    made.pubDate = pubDate;
    return made;
}

std::vector<std::string> guids(const std::vector<Episode>& episodes) {
    std::vector<std::string> kept;
    for (const Episode& each : episodes) kept.push_back(each.guid);
    return kept;
}

// A wall-clock time in the zone TZ names now.
TimePoint localTime(int year, int month, int day, int hour, int minute) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

TEST(EpisodeFilterLogic, QueryMatchesTitleOrDescriptionIgnoringCaseButNotDiacritics) {
    Episode special = episode("special", "The INTERVIEW special");
    Episode described = episode("described", "Monday");
    described.description = "with an Interviewer";
    Episode bare = episode("bare", "Tuesday");
    Episode cafe = episode("cafe", "Caf\xC3\xA9 talk");
    const std::vector<Episode> all = {special, described, bare, cafe};

    EXPECT_EQ(EpisodeFilterLogic::filter(all, "", std::nullopt, std::nullopt), all);
    EXPECT_EQ(EpisodeFilterLogic::filter(all, " \t ", std::nullopt, std::nullopt), all);
    EXPECT_EQ(guids(EpisodeFilterLogic::filter(all, "  Interview ", std::nullopt, std::nullopt)),
              (std::vector<std::string>{"special", "described"}));
    EXPECT_EQ(guids(EpisodeFilterLogic::filter(all, "tues", std::nullopt, std::nullopt)),
              (std::vector<std::string>{"bare"}));
    EXPECT_TRUE(EpisodeFilterLogic::filter(all, "cafe", std::nullopt, std::nullopt).empty());
    EXPECT_EQ(guids(EpisodeFilterLogic::filter(all, "CAFE\xCC\x81", std::nullopt, std::nullopt)),
              (std::vector<std::string>{"cafe"}));
}

// The bounds are the days the user picked in their own calendar, and a
// stored instant counts on its day there: the same picks keep different
// instants in different zones, and never the day before the first pick.
TEST(EpisodeFilterLogic, DateBoundsAreLocalDaysInEveryZone) {
    const std::vector<Episode> all = {
        episode("apr-30", "", "2024-04-30"),
        episode("may-1", "", "2024-05-01"),
        episode("may-2", "", "2024-05-02"),
        episode("20h-apr-30Z", "", "2024-04-30T20:00:00Z"),
        episode("late-may-1Z", "", "2024-05-01T23:59:59Z"),
        episode("2h-may-2Z", "", "2024-05-02T02:00:00Z"),
        episode("undated"),
    };
    struct Case {
        const char* zone;
        std::vector<std::string> keptOnFirstOfMay;
    };
    const Case cases[] = {
        {"UTC", {"may-1", "late-may-1Z"}},
        {"Asia/Tokyo", {"may-1", "20h-apr-30Z"}},            // UTC+9
        {"America/New_York", {"may-1", "late-may-1Z", "2h-may-2Z"}},  // UTC-4 in May
    };
    for (const Case& test : cases) {
        testsupport::ScopedTimeZone zone(test.zone);
        const TimePoint morning = localTime(2024, 5, 1, 0, 0);
        const TimePoint evening = localTime(2024, 5, 1, 23, 30);
        EXPECT_EQ(guids(EpisodeFilterLogic::filter(all, "", morning, evening)), test.keptOnFirstOfMay) << test.zone;
        EXPECT_EQ(guids(EpisodeFilterLogic::filter(all, "", evening, morning)), test.keptOnFirstOfMay) << test.zone;
        // An upper bound alone keeps the undated episode; a lower bound alone drops it.
        const std::vector<std::string> upTo = guids(EpisodeFilterLogic::filter(all, "", std::nullopt, morning));
        EXPECT_EQ(upTo.front(), "apr-30") << test.zone;
        EXPECT_EQ(upTo.back(), "undated") << test.zone;
        const std::vector<std::string> from = guids(EpisodeFilterLogic::filter(all, "", evening, std::nullopt));
        EXPECT_EQ(std::count(from.begin(), from.end(), "undated"), 0) << test.zone;
        EXPECT_EQ(from.front(), "may-1") << test.zone;
        // A first day after the last keeps nothing.
        EXPECT_TRUE(EpisodeFilterLogic::filter(all, "", localTime(2024, 5, 2, 0, 0), morning).empty()) << test.zone;
    }
}

TEST(EpisodeFilterLogic, SortsStablyByLocaleTitleDateTextAndDuration) {
    auto timed = [](const std::string& guid, std::optional<std::int64_t> seconds) {
        Episode made = episode(guid);
        made.durationSec = seconds;
        return made;
    };
    const std::vector<Episode> durations = {timed("long", 90), timed("none", std::nullopt), timed("zero", 0),
                                            timed("short", 10)};
    EXPECT_EQ(guids(EpisodeFilterLogic::sort(durations, SortKey::duration, true)),
              (std::vector<std::string>{"none", "zero", "short", "long"}));
    EXPECT_EQ(guids(EpisodeFilterLogic::sort(durations, SortKey::duration, false)),
              (std::vector<std::string>{"long", "short", "none", "zero"}));

    const std::vector<Episode> dates = {episode("b1", "", "2024-02-01"), episode("a", "", "2024-01-01"),
                                        episode("b2", "", "2024-02-01"), episode("c", "", "2024-03-01T00:00:00Z")};
    EXPECT_EQ(guids(EpisodeFilterLogic::sort(dates, SortKey::date, true)),
              (std::vector<std::string>{"a", "b1", "b2", "c"}));
    EXPECT_EQ(guids(EpisodeFilterLogic::sort(dates, SortKey::date, false)),
              (std::vector<std::string>{"c", "b1", "b2", "a"}));

    // The locale's order, not the code points': case and accents weigh less than letters.
    const std::vector<Episode> titles = {episode("cherry", "cherry"), episode("resumes", "resumes"),
                                         episode("Banana", "Banana"), episode("resume-accented", "r\xC3\xA9sum\xC3\xA9"),
                                         episode("apple", "apple"), episode("apple-again", "apple")};
    EXPECT_EQ(guids(EpisodeFilterLogic::sort(titles, SortKey::title, true)),
              (std::vector<std::string>{"apple", "apple-again", "Banana", "cherry", "resume-accented", "resumes"}));
    EXPECT_EQ(guids(EpisodeFilterLogic::sort(titles, SortKey::title, false)),
              (std::vector<std::string>{"resumes", "resume-accented", "cherry", "Banana", "apple", "apple-again"}));
}

TEST(EpisodeFilterLogic, SortKeysHaveTheirTextValues) {
    EXPECT_EQ(EpisodeFilterLogic::allSortKeys(), (std::vector<SortKey>{SortKey::title, SortKey::date, SortKey::duration}));
    for (SortKey key : EpisodeFilterLogic::allSortKeys()) {
        EXPECT_EQ(EpisodeFilterLogic::sortKeyFromRawValue(EpisodeFilterLogic::rawValue(key)), key);
    }
    EXPECT_EQ(EpisodeFilterLogic::rawValue(SortKey::duration), "Duration");
    EXPECT_EQ(EpisodeFilterLogic::sortKeyFromRawValue("title"), std::nullopt);
    EXPECT_EQ(EpisodeFilterLogic::sortKeyFromRawValue(""), std::nullopt);
}

}  // namespace
}  // namespace quillary
