#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Models/StatusOverview.hpp"
#include "QuillaryCore/Navigation/ShowsGrouping.hpp"
#include "QuillaryCore/Navigation/StartupTabMigration.hpp"
#include "QuillaryCore/Navigation/StartupTabResolver.hpp"

using namespace quillary;

namespace {

const std::set<std::string> kKnownTabs{"Library", "Keyword Watchlist", "Shows", "Queue", "Add", "Notifications", "Help",
                                       "Settings"};

std::vector<LogLine> linesAfter(std::size_t before) {
    auto lines = LogStore::shared().snapshot();
    return std::vector<LogLine>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
}

}  // namespace

TEST(ShowsGrouping, ResolvesOnlyTheExactPersonText) {
    EXPECT_EQ(ShowsGroupings::resolve(std::nullopt), ShowsGrouping::byShow);
    EXPECT_EQ(ShowsGroupings::resolve("byShow"), ShowsGrouping::byShow);
    EXPECT_EQ(ShowsGroupings::resolve("ByPerson"), ShowsGrouping::byShow);
    EXPECT_EQ(ShowsGroupings::resolve("byPerson"), ShowsGrouping::byPerson);
    EXPECT_FALSE(ShowsGroupings::fromRawValue("ByPerson"));
    EXPECT_EQ(ShowsGroupings::rawValue(ShowsGrouping::byPerson), "byPerson");
}

TEST(StartupTab, ResolvesThenMigrates) {
    EXPECT_EQ(StartupTabResolver::resolve(true, std::nullopt, "Queue", "Shows"), "Shows");
    EXPECT_EQ(StartupTabResolver::resolve(true, "Library", "Queue", "Shows"), "Library");
    EXPECT_EQ(StartupTabResolver::resolve(false, "Library", "", "Shows"), "Shows");
    EXPECT_EQ(StartupTabResolver::resolve(false, "Library", "Podcasts", "Shows"), "Podcasts");

    struct Case {
        std::string raw;
        std::string result;
        std::string message;
    };
    const Case cases[] = {
        {"Podcasts", "Shows", "Startup tab migrated"},
        {"Creators", "Shows", "Startup tab migrated"},
        {"Watchlist", "Keyword Watchlist", "Startup tab migrated"},
        {"Shows", "Shows", ""},
        {"Gallery", "Shows", "Startup tab unknown — falling back"},
    };
    for (const Case& c : cases) {
        std::size_t before = LogStore::shared().snapshot().size();
        EXPECT_EQ(StartupTabMigration::migrate(c.raw, kKnownTabs, "Shows"), c.result) << c.raw;
        auto lines = linesAfter(before);
        if (c.message.empty()) {
            EXPECT_TRUE(lines.empty()) << c.raw;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.raw;
            EXPECT_EQ(lines[0].message, c.message);
            EXPECT_EQ(lines[0].component, "Navigation");
        }
    }
    std::size_t before = LogStore::shared().snapshot().size();
    EXPECT_EQ(StartupTabMigration::migrate("Local Ingest", {"Shows"}, "Shows"), "Shows");
    auto lines = linesAfter(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::warn);
    EXPECT_EQ(lines[0].context, (LogContext{{"raw", "Local Ingest"}, {"fallback", "Shows"}}));
}

TEST(StatusOverview, Levels) {
    using StatusOverview::Level;
    EXPECT_EQ(StatusOverview::sourcesLevel(5, 0), Level::ok);
    EXPECT_EQ(StatusOverview::sourcesLevel(0, 1), Level::error);
    EXPECT_EQ(StatusOverview::healthySources(5, 7), 0);
    EXPECT_EQ(StatusOverview::healthySources(5, -2), 5);
    EXPECT_EQ(StatusOverview::toolsLevel(1), Level::error);
    EXPECT_EQ(StatusOverview::storageLevel(89, 100, true, 0.9), Level::ok);
    EXPECT_EQ(StatusOverview::storageLevel(90, 100, true, 0.9), Level::warn);
    EXPECT_EQ(StatusOverview::storageLevel(100, 100, true, 0.9), Level::error);
    EXPECT_EQ(StatusOverview::storageLevel(1000, 100, false, 0.9), Level::ok);
    EXPECT_EQ(StatusOverview::storageLevel(1000, 0, true, 0.9), Level::ok);
    EXPECT_EQ(StatusOverview::levelFromRawValue(2), Level::error);
    EXPECT_FALSE(StatusOverview::levelFromRawValue(3));
    EXPECT_EQ(std::max(Level::warn, Level::error), Level::error);
}
