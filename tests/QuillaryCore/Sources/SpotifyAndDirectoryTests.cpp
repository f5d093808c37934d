#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Http/HttpError.hpp"
#include "QuillaryCore/Security/URLSafetyError.hpp"
#include "QuillaryCore/Sources/PodcastSearch.hpp"
#include "QuillaryCore/Sources/SpotifyEpisodeMatcher.hpp"
#include "QuillaryCore/Sources/SpotifyEpisodeResolver.hpp"
#include "QuillaryCore/Sources/SpotifyResolver.hpp"
#include "QuillaryCore/Sources/SubscriptionMatch.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

using namespace quillary;

namespace {

const char* kDirectoryBody = R"({"resultCount": 4, "results": [
  {"collectionName": "Other Show", "feedUrl": "https://example.com/other.xml"},
  {"collectionName": "No Feed"},
  {"collectionName": "Morning Show", "artistName": "Host", "feedUrl": "FEED", "artworkUrl100": "small.jpg",
   "collectionId": 42, "trackCount": 7, "collectionExplicitness": "notExplicit", "trackExplicitness": "explicit"},
  {"collectionName": "Empty Feed", "feedUrl": "", "artworkUrl600": 5}
]})";

const char* kFeed = R"(<rss><channel><title>Morning Show</title>
  <item><title>Episode 12: The Big Interview</title><enclosure url="https://example.com/12.mp3"/></item>
  <item><title>Episode 11</title><enclosure url="https://example.com/11.mp3"/></item>
</channel></rss>)";

// The embed page, the directory and the feed, all on one loopback server.
class SpotifyWorld : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/embed/episode/Ep1", [](const httplib::Request& req, httplib::Response& res) {
            EXPECT_NE(req.get_header_value("User-Agent").find("Safari"), std::string::npos);
            res.set_content(R"(<script>{"title":"The Big Interview","subtitle":"Morning Show"}</script>)",
                            "text/html");
        });
        server.server().Get("/embed/show/Show1", [](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_content(R"(<meta property="og:title" content="Rock &amp;lt; Roll" />)", "text/html");
        });
        server.server().Get("/embed/episode/Missing", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>nothing here</html>", "text/html");
        });
        server.server().Get("/search", [this](const httplib::Request& req, httplib::Response& res) {
            ++searches;
            lastSearch = req.target;
            std::string body = kDirectoryBody;
            body.replace(body.find("FEED"), 4, server.url("/feed.xml"));
            res.set_content(body, "application/json");
        });
        server.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFeed, "application/rss+xml");
        });
        server.start();
    }

    SpotifyEpisodeResolver resolver() {
        return SpotifyEpisodeResolver(SpotifyResolver(testsupport::offlineLoopbackSession(), server.url("")),
                                      server.url("/search"), cache);
    }

    testsupport::LoopbackServer server;
    SpotifyResolveCache cache;
    std::atomic<int> searches{0};
    std::string lastSearch;
};

PodcastSearchResult hit(std::string title, std::string feed) {
    PodcastSearchResult result;
    result.title = std::move(title);
    result.feedURL = std::move(feed);
    return result;
}

}  // namespace

TEST_F(SpotifyWorld, DirectorySearchSendsTheClampedQueryAndReadsTheHits) {
    auto session = testsupport::offlineLoopbackSession();
    EXPECT_TRUE(PodcastSearch::search("   ", 10, "us", 10, session, server.url("/search")).empty());
    EXPECT_EQ(searches, 0);
    auto hits = PodcastSearch::search(" morning show ", 500, "de", 10, session, server.url("/search"));
    EXPECT_EQ(lastSearch, "/search?media=podcast&term=morning%20show&limit=200&country=de");
    PodcastSearch::search("x", 0, "us", 10, session, server.url("/search"));
    EXPECT_EQ(lastSearch, "/search?media=podcast&term=x&limit=1&country=us");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].title, "Other Show");
    EXPECT_EQ(hits[0].artworkURL, std::nullopt);
    EXPECT_EQ(hits[1].author, "Host");
    EXPECT_EQ(hits[1].artworkURL, "small.jpg");
    EXPECT_EQ(hits[1].collectionID, 42);
    EXPECT_EQ(hits[1].episodeCount, 7);
    EXPECT_EQ(hits[1].isExplicit, false);
}

TEST(PodcastSearch, ParsingIsForgivingAndExplicitnessIsThreeValued) {
    EXPECT_TRUE(PodcastSearch::parse("not json").empty());
    EXPECT_TRUE(PodcastSearch::parse("[1,2]").empty());
    EXPECT_TRUE(PodcastSearch::parse(R"({"results": {}})").empty());
    auto hits = PodcastSearch::parse(R"({"results": [{"feedUrl": "f", "collectionExplicitness": "weird",
        "trackExplicitness": "explicit", "collectionId": "42"}]})");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].isExplicit, std::nullopt);
    EXPECT_EQ(hits[0].collectionID, std::nullopt);
    EXPECT_EQ(PodcastSearch::explicitness("Explicit"), true);
    EXPECT_EQ(PodcastSearch::explicitness("cleaned"), false);
    EXPECT_EQ(PodcastSearch::explicitness(std::nullopt), std::nullopt);
}

TEST(PodcastSearch, RefusesAPrivateDirectoryAddress) {
    auto session = testsupport::offlineLoopbackSession();
    EXPECT_THROW(PodcastSearch::search("x", 5, "us", 5, session, "http://10.0.0.1/search"), URLSafetyError);
}

TEST_F(SpotifyWorld, AnEpisodeLinkResolvesToTheMatchingFeedItemAndIsCached) {
    auto outcome = resolver().resolve("  https://open.spotify.com/episode/Ep1?si=abc \n", "us");
    EXPECT_EQ(outcome, SpotifyEpisodeOutcome::matched("Morning Show", "The Big Interview",
                                                      "Episode 12: The Big Interview", "https://example.com/12.mp3",
                                                      server.url("/feed.xml"), "small.jpg"));
    EXPECT_EQ(lastSearch, "/search?media=podcast&term=Morning%20Show&limit=25&country=us");
    EXPECT_EQ(cache.count(), 1u);
    auto again = resolver().resolve("https://open.spotify.com/episode/Ep1?si=abc", "us");
    EXPECT_EQ(again, outcome);
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(testsupport::logContains("Spotify: resolve cache hit"));
    resolver().resolve("https://open.spotify.com/episode/Ep1?si=other", "us");
    EXPECT_EQ(searches, 2);
}

TEST_F(SpotifyWorld, ShowLinksFallBackToOpenGraphAndFailuresAreNotCached) {
    auto show = resolver().resolve("https://open.spotify.com/show/Show1", "us");
    EXPECT_EQ(show, SpotifyEpisodeOutcome::showLink("Rock &lt; Roll"));
    EXPECT_EQ(searches, 0);

    auto failed = resolver().resolve("https://open.spotify.com/episode/Missing", "us");
    EXPECT_EQ(failed.kind, SpotifyEpisodeOutcome::Kind::failed);
    EXPECT_EQ(failed.failureText, SpotifyEpisodeResolver::failureText);
    EXPECT_FALSE(failed.optionalShowName());
    EXPECT_TRUE(testsupport::logContains("Spotify: no metadata (exclusive show, rate-limited, or unexpected page)"));
    EXPECT_EQ(resolver().resolve("not a link", "us").kind, SpotifyEpisodeOutcome::Kind::failed);
    EXPECT_EQ(cache.count(), 1u);
}

TEST(SpotifyResolver, RefusesToFetchFromAPrivateAddress) {
    SpotifyResolver resolver(testsupport::offlineLoopbackSession(), "http://192.168.1.1");
    try {
        resolver.resolve("spotify:show:Abc");
        FAIL();
    } catch (const SpotifyResolverError& error) {
        EXPECT_EQ(error.kind(), SpotifyResolverError::Kind::fetchFailed);
    }
    try {
        resolver.resolve("https://example.com/show/Abc");
        FAIL();
    } catch (const SpotifyResolverError& error) {
        EXPECT_EQ(error.kind(), SpotifyResolverError::Kind::notSpotifyURL);
    }
}

TEST(SpotifyResolver, PageParsing) {
    using K = SpotifyURL::Kind;
    auto episode = SpotifyResolver::parseOGMetadata(
        R"(<META property="og:title" content=" Ep &amp; Co "><meta property="og:description" content="Show A · Show B · Podcast"/>)",
        K::episode);
    EXPECT_EQ(episode, (SpotifyResolved{K::episode, "Show A \u00b7 Show B", "Ep & Co"}));
    auto fallback = SpotifyResolver::parseEmbedMetadata(R"({"title":"Ep","subtitle":""})", K::episode);
    EXPECT_FALSE(fallback);
    EXPECT_EQ(SpotifyResolver::showNameFromDescription("  Whole text  "), "Whole text");
    EXPECT_EQ(SpotifyResolver::decodeEntities("&amp;lt; &quot;&#39;&#x2F;"), "&lt; \"'/");
    EXPECT_FALSE(SpotifyResolver::parseOGMetadata(R"(<meta content="x" property="og:title">)", K::show));
}

TEST(SpotifyEpisodeMatcher, NormalisesAndScores) {
    using namespace SpotifyEpisodeMatcher;
    EXPECT_EQ(normalize("  Caf\u00e9 -- R\u00c9SUM\u00c9!! 2 "), "cafe resume 2");
    EXPECT_NE(normalize("don't"), normalize("dont"));
    EXPECT_EQ(normalize("?!"), "");
    EXPECT_DOUBLE_EQ(similarity("a b c d", "a b x y"), 2.0 / 6.0);
    EXPECT_DOUBLE_EQ(similarity("a a b", "b"), 0.5);
    EXPECT_EQ(similarity("", "a"), 0);

    std::vector<PodcastSearchResult> hits = {hit("A B", "f1"), hit("a  b!", ""), hit("A B C D", "f2")};
    EXPECT_EQ(bestShow("a-b", hits, 0.5)->feedURL, "f1");
    EXPECT_EQ(bestShow("a b x", {hit("a b y z", "f")}, 0.5), std::nullopt);
    EXPECT_EQ(bestShow("a b", {hit("a b c d", "f")}, 0.5)->feedURL, "f");  // exactly 0.5

    std::vector<ManifestEntry> items(3);
    items[0].title = "one two three x";
    items[0].mp3URL = "first";
    items[1].title = "one two three y";
    items[1].mp3URL = "second";
    items[2].title = "one two three";
    EXPECT_EQ(bestMatch("one two three", items, 0.6)->mp3URL, "first");
    EXPECT_EQ(bestMatch("...", items, 0.6), std::nullopt);
}

TEST(SubscriptionMatch, FeedURLThenTitleSlug) {
    Show followed;
    followed.slug = "morning-show";
    followed.rss = "HTTP://Feeds.Example.com/Morning/";
    auto index = SubscriptionMatch::index({followed});
    EXPECT_TRUE(SubscriptionMatch::isSubscribed("https://feeds.example.com/morning", "Other", index));
    EXPECT_FALSE(SubscriptionMatch::isSubscribed("https://www.feeds.example.com/morning", "Other", index));
    EXPECT_FALSE(SubscriptionMatch::isSubscribed("https://feeds.example.com/morning//", "Other", index));
    EXPECT_TRUE(SubscriptionMatch::isSubscribed("https://moved.example.com/feed", "Morning Show", index));
    EXPECT_TRUE(SubscriptionMatch::isSubscribed("", "Morning  Show!", index));
    EXPECT_FALSE(SubscriptionMatch::isSubscribed("", "???", index));
    EXPECT_EQ(SubscriptionMatch::normalizeFeedURL("  "), "");
}
