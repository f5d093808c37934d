#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuillaryCore/Ingest/OPMLImporter.hpp"
#include "QuillaryCore/Ingest/OPMLParser.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "tests/TestSupport/TempDir.hpp"

using quillary::FailedFeed;
using quillary::OPMLFeed;
using quillary::OPMLImporter;
using quillary::OPMLImportResult;
using quillary::OPMLParser;
using quillary::Show;
using quillary::Watchlist;

namespace {

const std::string nestedOPML = R"(<?xml version="1.0"?>
<opml version="2.0"><head><title>Subs</title></head><body>
  <outline text="News">
    <outline text="Daily" type="rss" xmlUrl="https://a.example/daily.xml"/>
    <outline text="" title="Ignored title" xmlUrl="https://b.example/rss"/>
    <outline title="Only Title" xmlUrl="https://c.example/c"/>
  </outline>
  <outline text="Tech"><outline xmlUrl="https://d.example/shows/feed.xml"/></outline>
  <outline text="Daily again" xmlUrl="https://a.example/daily.xml"/>
  <outline text="Blank" xmlUrl=""/>
  <OUTLINE text="Wrong case" xmlUrl="https://e.example/e"/>
  <outline text="Wrong attribute case" xmlurl="https://f.example/f"/>
</body></opml>)";

}  // namespace

TEST(OPMLParser, CollectsNestedOutlinesWithTheirTitlesFirstOfEachURL) {
    const std::vector<OPMLFeed> expected = {
        {"Daily", "https://a.example/daily.xml"},
        {"", "https://b.example/rss"},
        {"Only Title", "https://c.example/c"},
        {"feed", "https://d.example/shows/feed.xml"},
    };
    EXPECT_EQ(OPMLParser::parse(nestedOPML), expected);
}

TEST(OPMLParser, KeepsTheOutlinesBeforeAMalformedPart) {
    const std::string broken = R"(<opml><body><outline text="One" xmlUrl="https://a.example/1"/>
        <outline text="Two" xmlUrl="https://a.example/2"></wrong><outline text="Three" xmlUrl="https://a.example/3"/>)";
    const std::vector<OPMLFeed> expected = {{"One", "https://a.example/1"}, {"Two", "https://a.example/2"}};
    EXPECT_EQ(OPMLParser::parse(broken), expected);
    EXPECT_TRUE(OPMLParser::parse("not xml at all").empty());
}

TEST(OPMLParser, NeverExpandsDeclaredEntities) {
    const std::string withEntity = R"(<?xml version="1.0"?><!DOCTYPE opml [<!ENTITY x "EXPANDED">]>
        <opml><body><outline text="Plain" xmlUrl="https://a.example/0"/>
        <outline text="&x;" xmlUrl="https://a.example/1"/></body></opml>)";
    const std::vector<OPMLFeed> feeds = OPMLParser::parse(withEntity);
    ASSERT_FALSE(feeds.empty());
    EXPECT_EQ(feeds[0], (OPMLFeed{"Plain", "https://a.example/0"}));
    for (const OPMLFeed& feed : feeds) {
        EXPECT_EQ(feed.title.find("EXPANDED"), std::string::npos);
    }
}

TEST(OPMLParser, DerivesTitlesFromFeedURLs) {
    struct Case {
        std::string url;
        std::string title;
    };
    const Case cases[] = {
        {"https://x.example/path/feed.xml", "feed"},
        {"https://x.example/podcast/", "podcast"},
        {"https://x.example/archive.tar.gz", "archive.tar"},
        {"https://x.example/.rss", ".rss"},
        {"https://x.example/", "x.example"},
        {"https://x.example", "x.example"},
        {"not a url", "not a url"},
    };
    for (const Case& c : cases) EXPECT_EQ(OPMLParser::deriveFromURL(c.url), c.title) << c.url;
}

class OPMLImporterTest : public ::testing::Test {
protected:
    std::vector<Show> shows() const { return Watchlist::load(watchlist).shows; }

    testsupport::TempDir dir;
    std::filesystem::path watchlist = dir / "watchlist.yaml";
};

TEST_F(OPMLImporterTest, AddsPodcastShowsAndReportsFailuresAndDuplicates) {
    const std::vector<OPMLFeed> feeds = {
        {"Daily News", "https://a.example/daily.xml"},
        {"Blank", " \t"},
        {"", "https://b.example/rss"},
        {"feed", "https://c.example/feed.xml"},
        {"feed", "https://d.example/feed.xml"},
    };
    const OPMLImportResult result = OPMLImporter::importFeeds(feeds, watchlist);

    const OPMLImportResult expected{{"daily-news", "show", "feed"}, {"feed"}, {FailedFeed{"Blank", "empty feed URL"}}};
    EXPECT_EQ(result, expected);

    const std::vector<Show> saved = shows();
    ASSERT_EQ(saved.size(), 3u);
    const Show& daily = saved[0];
    EXPECT_EQ(daily.slug, "daily-news");
    EXPECT_EQ(daily.title, "Daily News");
    EXPECT_EQ(daily.rss, "https://a.example/daily.xml");
    EXPECT_EQ(daily.source, "podcast");
    EXPECT_TRUE(daily.enabled);
    EXPECT_FALSE(daily.oneOff);
    EXPECT_EQ(daily.backfillMode, "only_new");
    EXPECT_EQ(daily.backfillN, 10);
    EXPECT_NE(daily.addedAt, Show::defaultAddedAt);
    EXPECT_EQ(saved[2].rss, "https://c.example/feed.xml");
}

TEST_F(OPMLImporterTest, ASecondImportSkipsEverythingAndKeepsTheUsersChanges) {
    const std::vector<OPMLFeed> feeds = {{"One", "https://a.example/1"}, {"Two", "https://a.example/2"}};
    OPMLImporter::importFeeds(feeds, watchlist);

    Watchlist edited = Watchlist::load(watchlist);
    edited.shows[0].enabled = false;
    edited.shows[0].whisperPrompt = "names";
    edited.save(watchlist, false);

    const OPMLImportResult again = OPMLImporter::importFeeds(feeds, watchlist);
    EXPECT_EQ(again, (OPMLImportResult{{}, {"one", "two"}, {}}));
    EXPECT_EQ(shows(), edited.shows);
}

TEST_F(OPMLImporterTest, MatchesAFollowedFeedURLExactlyOnly) {
    OPMLImporter::importFeeds({{"Original", "https://a.example/feed"}}, watchlist);

    const OPMLImportResult result = OPMLImporter::importFeeds(
        {{"Renamed", "https://a.example/feed"}, {"Upper", "https://A.example/feed"}, {"Slash", "https://a.example/feed/"}},
        watchlist);
    EXPECT_EQ(result, (OPMLImportResult{{"upper", "slash"}, {"renamed"}, {}}));
    EXPECT_EQ(shows().size(), 3u);
}

TEST_F(OPMLImporterTest, AnUnreadableWatchlistFailsEveryFeedAndIsLeftAlone) {
    const std::string broken = "shows: [unclosed\n";
    testsupport::writeFile(watchlist, broken);

    const OPMLImportResult result = OPMLImporter::importFeeds({{"One", "https://a.example/1"}, {"", ""}}, watchlist);
    const std::vector<FailedFeed> failed = {{"One", "failed to load watchlist"}, {"", "failed to load watchlist"}};
    EXPECT_EQ(result, (OPMLImportResult{{}, {}, failed}));
    EXPECT_EQ(testsupport::readFile(watchlist), broken);
}

TEST_F(OPMLImporterTest, AnEmptyListStillSaves) {
    EXPECT_EQ(OPMLImporter::importFeeds({}, watchlist), OPMLImportResult{});
    EXPECT_TRUE(std::filesystem::exists(watchlist));
    EXPECT_TRUE(shows().empty());
}

TEST_F(OPMLImporterTest, AnOPMLFileFollowsItsFeeds) {
    testsupport::writeFile(dir / "subscriptions.opml", nestedOPML);
    const std::vector<OPMLFeed> feeds = OPMLParser::parse(testsupport::readFile(dir / "subscriptions.opml"));

    const OPMLImportResult result = OPMLImporter::importFeeds(feeds, watchlist);
    EXPECT_EQ(result, (OPMLImportResult{{"daily", "show", "only-title", "feed"}, {}, {}}));
    std::vector<std::string> feedURLs;
    for (const Show& show : shows()) feedURLs.push_back(show.rss);
    EXPECT_EQ(feedURLs, (std::vector<std::string>{"https://a.example/daily.xml", "https://b.example/rss",
                                                  "https://c.example/c", "https://d.example/shows/feed.xml"}));
}
