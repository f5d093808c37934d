#include "QuillaryCore/Ingest/MetadataRefresher.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/StubTransport.hpp"
#include "QuillaryCore/Security/URLSafetyError.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/YouTube/YouTubeResolverError.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Security/LoopbackRouting.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/Fixtures.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

namespace {

const std::string kChannel = "UCabcdefghijklmnopqrstuv";

const char* kFullFeed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"><channel>
  <title>Morning Show</title>
  <itunes:author>Jane Host</itunes:author>
  <itunes:image href="https://example.com/art.jpg"/>
  <item><title>One</title><guid>ep-1</guid><enclosure url="https://example.com/1.mp3"/></item>
</channel></rss>)";

const char* kFeedWithoutAuthor = R"(<rss version="2.0"><channel>
  <title>Evening Show</title>
  <image><url>https://example.com/evening.jpg</url></image>
</channel></rss>)";

Show makeShow(const std::string& source, const std::string& rss) {
    Show show;
    show.slug = "show-a";
    show.title = "Stored title";
    show.source = source;
    show.rss = rss;
    return show;
}

// A session that records requests and answers none, for paths that must
// stay off the network.
struct NoNetwork {
    std::shared_ptr<platform::http::StubTransport> transport = std::make_shared<platform::http::StubTransport>();
    RedirectValidatingSession session{transport, testsupport::offlineNamesPolicy()};
};

class MetadataRefresherTest : public testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/full.xml", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFullFeed, "application/rss+xml");
        });
        server.server().Get("/no-author.xml", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFeedWithoutAuthor, "application/rss+xml");
        });
        server.server().Get("/html", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<html><body>Server error</body></html>", "text/html");
        });
        server.server().Get("/feeds/videos.xml", [this](const httplib::Request& req, httplib::Response& res) {
            ++feedRequests;
            lastFeedQuery = req.get_param_value("channel_id");
            res.set_content(testsupport::readFile(testsupport::fixturePath("feeds/youtube-channel.xml")),
                            "application/atom+xml");
        });
        server.start();
    }

    RefreshedMetadata refreshPodcast(const std::string& path) {
        return MetadataRefresher::fetch(makeShow("podcast", server.url(path)), YouTubeResolver(tools.manager()),
                                        testsupport::loopbackSession());
    }

    YouTubeResolver routedResolver() {
        return YouTubeResolver(tools.manager(), {}, testsupport::loopbackRoutedSession(server.url("")));
    }

    testsupport::LoopbackServer server;
    testsupport::FakeTools tools;
    std::atomic<int> feedRequests = 0;
    std::string lastFeedQuery;
};

}  // namespace

TEST_F(MetadataRefresherTest, PodcastFeedGivesTitleAuthorAndArtwork) {
    EXPECT_EQ(refreshPodcast("/full.xml"),
              (RefreshedMetadata{"Morning Show", "Jane Host", "https://example.com/art.jpg", std::nullopt}));
    EXPECT_EQ(refreshPodcast("/no-author.xml"),
              (RefreshedMetadata{"Evening Show", std::nullopt, "https://example.com/evening.jpg", std::nullopt}));
    // Whatever the status, the body goes to the parsers, which find nothing.
    EXPECT_EQ(refreshPodcast("/html"), RefreshedMetadata{});
    auto parsed = statetest::lastLogLine("podcast metadata parsed");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->component, "MetadataRefresher");
    EXPECT_EQ(parsed->context, (LogContext{{"slug", "show-a"}, {"title", "(empty)"}, {"author", "(empty)"},
                                           {"artwork", "(empty)"}}));
}

TEST_F(MetadataRefresherTest, WrittenBackAFeedWithoutAuthorKeepsTheStoredAuthor) {
    testsupport::TempDir dir;
    const auto url = dir / "watchlist.yaml";
    Show show = makeShow("podcast", server.url("/no-author.xml"));
    show.author = "Kept Author";
    Watchlist{{show}}.saveAtomic(url, true);

    WatchlistStore store = WatchlistStore::load(url);
    store.updateMetadata(show.slug,
                         MetadataRefresher::fetch(show, YouTubeResolver(tools.manager()), testsupport::loopbackSession()),
                         url);
    const Show stored = Watchlist::load(url).shows.at(0);
    EXPECT_EQ(stored.title, "Evening Show");
    EXPECT_EQ(stored.artworkUrl, "https://example.com/evening.jpg");
    EXPECT_EQ(stored.author, "Kept Author");
}

TEST_F(MetadataRefresherTest, PodcastFeedAddressKeepsItsTokenOutOfTheLog) {
    refreshPodcast("/full.xml?token=s3cret");
    auto line = statetest::lastLogLine("fetching podcast feed");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->context.at(1).first, "url");
    EXPECT_EQ(line->context.at(1).second.find("s3cret"), std::string::npos) << line->context.at(1).second;
}

TEST_F(MetadataRefresherTest, RefusedOrFailingPodcastSourcesThrowTheirError) {
    NoNetwork offline;
    const YouTubeResolver resolver(tools.manager());
    const std::pair<std::string, URLSafetyError::Kind> refused[] = {
        {"http://10.0.0.1/feed.xml", URLSafetyError::Kind::privateHost},
        {"ftp://example.com/feed.xml", URLSafetyError::Kind::refusedScheme},
        {"   ", URLSafetyError::Kind::empty},
    };
    for (const auto& [rss, kind] : refused) {
        try {
            MetadataRefresher::fetch(makeShow("podcast", rss), resolver, offline.session);
            ADD_FAILURE() << rss;
        } catch (const URLSafetyError& error) {
            EXPECT_EQ(error.kind(), kind) << rss;
        }
        EXPECT_TRUE(statetest::logged("podcast URL safety violation", "MetadataRefresher"));
    }
    EXPECT_TRUE(offline.transport->requests().empty());

    // Nothing listens on the port of a server that has gone.
    std::string goneURL;
    {
        testsupport::LoopbackServer gone;
        gone.start();
        goneURL = gone.url("/feed.xml");
    }
    EXPECT_THROW(MetadataRefresher::fetch(makeShow("podcast", goneURL), resolver, testsupport::loopbackSession()),
                 platform::http::HttpError);
}

TEST_F(MetadataRefresherTest, YouTubeChannelTakesTitleAsAuthorAndArtworkFromItsFeed) {
    tools.installPrinting("yt-dlp", kChannel + "\n");
    const YouTubeResolver resolver = routedResolver();

    const RefreshedMetadata byID =
        MetadataRefresher::fetch(makeShow("youtube", "https://www.youtube.com/channel/" + kChannel), resolver);
    EXPECT_EQ(byID, (RefreshedMetadata{"Tube Channel", "Tube Channel",
                                       "https://i.ytimg.com/vi/AAAAAAAAAAA/hqdefault.jpg", std::nullopt}));
    EXPECT_TRUE(tools.runs("yt-dlp").empty());
    EXPECT_EQ(lastFeedQuery, kChannel);

    const RefreshedMetadata byHandle =
        MetadataRefresher::fetch(makeShow("youtube", "https://www.youtube.com/@TubeHost"), resolver);
    EXPECT_EQ(byHandle.handle, "TubeHost");
    EXPECT_EQ(byHandle.title, "Tube Channel");
    EXPECT_EQ(tools.runs("yt-dlp").size(), 1u);
    EXPECT_EQ(feedRequests, 2);
}

TEST_F(MetadataRefresherTest, YouTubeFailuresOfTheResolverAreThrownUnchanged) {
    // No yt-dlp installed: a handle cannot be resolved.
    try {
        MetadataRefresher::fetch(makeShow("youtube", "https://www.youtube.com/@TubeHost"), routedResolver());
        FAIL();
    } catch (const YouTubeResolverError& error) {
        EXPECT_EQ(error.kind(), YouTubeResolverError::Kind::ytdlpMissing);
    }
    EXPECT_EQ(feedRequests, 0);
}

TEST(MetadataRefresher, InstagramShowsGiveTheirHandleWithoutNetwork) {
    testsupport::FakeTools tools;
    NoNetwork offline;
    const YouTubeResolver resolver(tools.manager(), {}, offline.session);
    const std::pair<std::string, RefreshedMetadata> cases[] = {
        {"https://www.instagram.com/Some.Handle/", {"some.handle", std::nullopt, std::nullopt, "some.handle"}},
        {"@some_handle", {"some_handle", std::nullopt, std::nullopt, "some_handle"}},
        {"https://www.instagram.com/stories/storyteller/123/", {"storyteller", std::nullopt, std::nullopt, "storyteller"}},
        {"https://www.instagram.com/reel/AbC123xyz/", {}},
        {"https://www.instagram.com/p/AbC123xyz/", {}},
        {"https://www.instagram.com/not a handle!/", {}},
    };
    for (const auto& [rss, expected] : cases) {
        EXPECT_EQ(MetadataRefresher::fetch(makeShow("instagram", rss), resolver, offline.session), expected) << rss;
    }
    EXPECT_TRUE(statetest::logged("could not parse Instagram handle from rss field", "MetadataRefresher"));
    EXPECT_TRUE(offline.transport->requests().empty());
}

TEST(MetadataRefresher, OtherSourceKindsAreSkippedIncludingOtherLetterCase) {
    testsupport::FakeTools tools;
    NoNetwork offline;
    const YouTubeResolver resolver(tools.manager(), {}, offline.session);
    for (const std::string source : {"Podcast", "YOUTUBE", "ytdlp", "local", ""}) {
        EXPECT_EQ(MetadataRefresher::fetch(makeShow(source, "https://example.com/feed.xml"), resolver, offline.session),
                  RefreshedMetadata{})
            << source;
    }
    EXPECT_TRUE(statetest::logged("unknown source — skipping", "MetadataRefresher"));
    EXPECT_TRUE(offline.transport->requests().empty());
    EXPECT_TRUE(tools.runs("yt-dlp").empty());
}
