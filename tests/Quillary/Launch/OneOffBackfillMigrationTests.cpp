#include "Quillary/Launch/OneOffBackfillMigration.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/State/Watchlist.hpp"
#include "tests/TestSupport/TempDir.hpp"

using quillary::Show;
using quillary::Watchlist;
namespace migration = quillary::app::OneOffBackfillMigration;

namespace {

Show show(const std::string& slug, const std::string& title, const std::string& source) {
    Show entry;
    entry.slug = slug;
    entry.title = title;
    entry.rss = "https://feeds.example/" + slug;
    entry.source = source;
    return entry;
}

TEST(OneOffBackfillMigrationTest, UpgradesLocalEntriesOnceAndLeavesOthers) {
    testsupport::TempDir folder;
    Watchlist watchlist;
    watchlist.shows = {show("clip", "My YouTube clip", "local"), show("reel", "Instagram reel", "local"),
                       show("memo", "Voice memo", "local"), show("pod", "YouTube talk", "podcast")};
    watchlist.save(folder / "watchlist.yaml", true);
    EXPECT_EQ(migration::run(folder / "watchlist.yaml"), 3);
    const Watchlist upgraded = Watchlist::load(folder / "watchlist.yaml");
    ASSERT_EQ(upgraded.shows.size(), 4u);
    EXPECT_EQ(upgraded.shows[0].source, "youtube");
    EXPECT_TRUE(upgraded.shows[0].oneOff);
    EXPECT_EQ(upgraded.shows[1].source, "instagram");
    EXPECT_EQ(upgraded.shows[2].source, "other");
    EXPECT_EQ(upgraded.shows[3].source, "podcast");
    EXPECT_FALSE(upgraded.shows[3].oneOff);
    const std::string saved = testsupport::readFile(folder / "watchlist.yaml");
    EXPECT_EQ(migration::run(folder / "watchlist.yaml"), 0);
    EXPECT_EQ(testsupport::readFile(folder / "watchlist.yaml"), saved);
}

TEST(OneOffBackfillMigrationTest, MissingOrDamagedFileUpgradesNothing) {
    testsupport::TempDir folder;
    EXPECT_EQ(migration::run(folder / "watchlist.yaml"), 0);
    testsupport::writeFile(folder / "bad.yaml", "shows: [{slug: [");
    EXPECT_EQ(migration::run(folder / "bad.yaml"), 0);
    EXPECT_EQ(testsupport::readFile(folder / "bad.yaml"), "shows: [{slug: [");
}

TEST(OneOffBackfillMigrationTest, ShortLinkHostCountsAsYouTube) {
    EXPECT_EQ(migration::derivedSource(show("x", "t", "local")), "other");
    Show shortLink = show("x", "t", "local");
    shortLink.rss = "https://YOUTU.BE/abc";
    EXPECT_EQ(migration::derivedSource(shortLink), "youtube");
}

}  // namespace
