#include "QuillaryCore/Knowledge/DescriptionBackfill.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Http/UrlComponents.hpp"
#include "QuillaryCore/Knowledge/InstagramDescriptionFetcher.hpp"
#include "QuillaryCore/Knowledge/RSSDescriptionFetcher.hpp"
#include "QuillaryCore/Knowledge/YouTubeDescriptionFetcher.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Security/LoopbackRouting.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"
#include "tests/TestSupport/Fixtures.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

using namespace quillary;

namespace {

const char* kPodcastFeed = R"(<rss version="2.0"><channel><title>Show A</title>
  <item><title>One</title><guid>ep-1</guid><description>  First notes </description>
    <enclosure url="https://example.com/1.mp3"/></item>
  <item><title>Two</title><guid>ep-2</guid><description></description>
    <enclosure url="https://example.com/2.mp3"/></item>
  <item><title>Three</title><guid>ep-3</guid><description>From the feed</description>
    <enclosure url="https://example.com/3.mp3"/></item>
  <item><title>Almost</title><guid>EP-1</guid><description>Wrong case</description>
    <enclosure url="https://example.com/1b.mp3"/></item>
</channel></rss>)";

// Deletes the episode's row while its description is being fetched, as a
// show deletion running meanwhile would.
class DeletingFetcher : public DescriptionFetcher {
public:
    explicit DeletingFetcher(StateStore store) : store_(std::move(store)) {}
    std::optional<std::string> fetchDescription(const Episode& episode, std::stop_token) const override {
        StateStore store = store_;
        store.episodes().deleteShow(episode.showSlug);
        return "Late text";
    }

private:
    StateStore store_;
};

class DescriptionBackfillTest : public statetest::StateStoreTest {
protected:
    void SetUp() override {
        server.server().Get("/feed.xml", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(kPodcastFeed, "application/rss+xml");
        });
        server.server().Get("/broken.xml", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content("<html>not a feed", "text/html");
        });
        server.server().Get("/feeds/videos.xml", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            std::lock_guard lock(queriesLock);
            videoQueries.push_back(req.get_param_value("v"));
            res.set_content(testsupport::readFile(testsupport::fixturePath("feeds/youtube-channel.xml")),
                            "application/atom+xml");
        });
        server.start();
    }

    void addEpisode(const std::string& guid, const std::optional<std::string>& description,
                    const std::string& mp3Url = "", const std::string& show = "show-a") {
        Episode episode = makeEpisode(guid, show);
        episode.description = description;
        if (!mp3Url.empty()) episode.mp3Url = mp3Url;
        store.episodes().upsert(episode);
    }

    std::optional<std::string> description(const std::string& guid) {
        return store.episodes().episode(guid)->description;
    }

    BackfillResult runWith(std::shared_ptr<const DescriptionFetcher> fetcher) {
        return DescriptionBackfill(store, std::move(fetcher)).run();
    }

    std::shared_ptr<const DescriptionFetcher> podcastFetcher(const std::string& path = "/feed.xml") {
        return std::make_shared<RSSDescriptionFetcher>(server.url(path), testsupport::loopbackSession());
    }

    testsupport::LoopbackServer server;
    std::atomic<int> requests = 0;
    std::mutex queriesLock;
    std::vector<std::string> videoQueries;
};

}  // namespace

TEST_F(DescriptionBackfillTest, PodcastFeedFillsOnlyEpisodesWithoutDescriptionByExactGuid) {
    addEpisode("ep-1", std::nullopt);
    addEpisode("ep-2", std::nullopt);
    addEpisode("ep-3", "Mine");
    addEpisode("ep-4", "");
    addEpisode("other-1", std::nullopt, "", "show-b");

    EXPECT_EQ(runWith(podcastFetcher()), (BackfillResult{.skipped = 2, .updated = 2, .failed = 1}));
    EXPECT_EQ(requests, 3);  // one read of the feed per episode without a description
    EXPECT_EQ(description("ep-1"), "First notes");
    EXPECT_EQ(description("ep-2"), "");
    EXPECT_EQ(description("ep-3"), "Mine");
    EXPECT_EQ(description("ep-4"), "");
    EXPECT_EQ(description("other-1"), std::nullopt);

    // The empty description written is a description: the next run skips it.
    EXPECT_EQ(runWith(podcastFetcher()), (BackfillResult{.skipped = 4, .updated = 0, .failed = 1}));
    EXPECT_EQ(requests, 4);
}

TEST_F(DescriptionBackfillTest, LibraryWithEveryDescriptionMakesNoRequest) {
    addEpisode("ep-1", "Has one");
    addEpisode("ep-2", "");
    EXPECT_EQ(runWith(podcastFetcher()), (BackfillResult{.skipped = 2, .updated = 0, .failed = 0}));
    EXPECT_EQ(requests, 0);
}

TEST_F(DescriptionBackfillTest, YouTubeFeedMatchesTheVideoIDOrTheGuid) {
    addEpisode("AAAAAAAAAAA", std::nullopt, "https://www.youtube.com/watch?v=AAAAAAAAAAA");
    addEpisode("yt-custom", std::nullopt, "https://m.YouTube.com/watch?t=10&v=BBBBBBBBBBB");
    addEpisode("BBBBBBBBBBB", std::nullopt, "https://www.youtube.com/watch?v=ZZZZZZZZZZZ");
    addEpisode("not-listed", std::nullopt, "https://www.youtube.com/watch?v=ZZZZZZZZZZZ");
    addEpisode("kept", "Own text", "https://www.youtube.com/watch?v=AAAAAAAAAAA");
    // No request at all for these.
    addEpisode("short-link", std::nullopt, "https://youtu.be/AAAAAAAAAAA");
    addEpisode("no-v", std::nullopt, "https://www.youtube.com/watch?feature=share&v=");
    addEpisode("look-alike", std::nullopt, "https://notyoutube.com/watch?v=AAAAAAAAAAA");
    addEpisode("not-a-url", std::nullopt, "just text");

    auto fetcher = std::make_shared<YouTubeDescriptionFetcher>(testsupport::loopbackRoutedSession(server.url("")));
    EXPECT_EQ(runWith(fetcher), (BackfillResult{.skipped = 1, .updated = 3, .failed = 5}));
    EXPECT_EQ(description("AAAAAAAAAAA"), "Described in media group");
    EXPECT_EQ(description("yt-custom"), "");
    EXPECT_EQ(description("BBBBBBBBBBB"), "");
    EXPECT_EQ(description("kept"), "Own text");
    for (const char* guid : {"not-listed", "short-link", "no-v", "look-alike", "not-a-url"}) {
        EXPECT_EQ(description(guid), std::nullopt) << guid;
    }
    std::lock_guard lock(queriesLock);
    std::sort(videoQueries.begin(), videoQueries.end());
    EXPECT_EQ(videoQueries, (std::vector<std::string>{"AAAAAAAAAAA", "BBBBBBBBBBB", "ZZZZZZZZZZZ", "ZZZZZZZZZZZ"}));
}

TEST(YouTubeDescriptionFetcher, StoredVideoIDCannotAddQueryItems) {
    EXPECT_EQ(YouTubeDescriptionFetcher::feedURL("AAAAAAAAAAA"),
              "https://www.youtube.com/feeds/videos.xml?v=AAAAAAAAAAA");
    const auto id = YouTubeDescriptionFetcher::videoID("https://www.youtube.com/watch?v=a%26channel_id%3DUCx");
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "a&channel_id=UCx");
    const auto feed = platform::http::UrlComponents::parse(YouTubeDescriptionFetcher::feedURL(*id));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->queryItems(), (std::vector<platform::http::QueryItem>{{"v", "a&channel_id=UCx"}}));
}

TEST_F(DescriptionBackfillTest, InstagramFetcherFindsNothingAndWritesNothing) {
    addEpisode("ig:abc", std::nullopt);
    addEpisode("ig:def", "Caption text");
    EXPECT_EQ(runWith(std::make_shared<InstagramDescriptionFetcher>()),
              (BackfillResult{.skipped = 1, .updated = 0, .failed = 1}));
    EXPECT_EQ(description("ig:abc"), std::nullopt);
}

TEST_F(DescriptionBackfillTest, FailingSourcesAreCountedAndTheRunGoesOn) {
    addEpisode("ep-1", std::nullopt);
    addEpisode("ep-2", std::nullopt);
    const std::shared_ptr<const DescriptionFetcher> failing[] = {
        podcastFetcher("/broken.xml"),
        // The standard policy refuses the loopback host before any request.
        std::make_shared<RSSDescriptionFetcher>(server.url("/feed.xml")),
        std::make_shared<RSSDescriptionFetcher>("file:///etc/passwd", testsupport::loopbackSession()),
    };
    for (const auto& fetcher : failing) {
        EXPECT_EQ(runWith(fetcher), (BackfillResult{.skipped = 0, .updated = 0, .failed = 2}));
    }
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(description("ep-1"), std::nullopt);
}

TEST_F(DescriptionBackfillTest, UnreadableEpisodeListGivesZeroCounts) {
    addEpisode("ep-1", std::nullopt);
    sql("ALTER TABLE episodes RENAME TO episodes_elsewhere");
    EXPECT_EQ(runWith(podcastFetcher()), BackfillResult{});
    EXPECT_EQ(requests, 0);
}

TEST_F(DescriptionBackfillTest, StopRequestEndsTheRunBeforeTheNextEpisode) {
    addEpisode("ep-1", std::nullopt);
    addEpisode("ep-2", std::nullopt);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(DescriptionBackfill(store, podcastFetcher()).run(stop.get_token()), BackfillResult{});
    EXPECT_EQ(requests, 0);
}

TEST_F(DescriptionBackfillTest, EpisodeGoneBeforeTheWriteCountsAsFailed) {
    addEpisode("ep-1", std::nullopt);
    EXPECT_EQ(runWith(std::make_shared<DeletingFetcher>(store)),
              (BackfillResult{.skipped = 0, .updated = 0, .failed = 1}));
    EXPECT_EQ(store.episodes().episode("ep-1"), std::nullopt);
}
