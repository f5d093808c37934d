#include "QuillaryCore/YouTube/YtDlpYouTubeSearchService.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"

using namespace quillary;
using testsupport::withBase;

namespace {

const char* kVideoOutput = R"({"entries": [
  {"id": "v1", "title": "One", "channel": "Chan", "channel_url": "https://www.youtube.com/channel/UC1",
   "duration": 61.5, "view_count": "1234", "thumbnails": [
     {"url": "//i.ytimg.com/small.jpg", "width": 10, "height": 10},
     {"url": "//i.ytimg.com/big.jpg", "width": 100, "height": 100},
     {"url": "//i.ytimg.com/same.jpg", "width": 100, "height": 100},
     {"url": "NA", "width": 1000, "height": 1000}]},
  {"title": "no id"},
  "not an object",
  {"id": "v2", "uploader": "Up", "view_count": "1.2K"},
  {"id": "v3"}
]})";

const char* kChannelOutput = R"({"entries": [
  {"channel_id": "UC1", "channel": "", "uploader": "Skipped"},
  {"channel_id": "UC2", "channel": "Named", "uploader_id": "NA", "channel_follower_count": "1234",
   "channel_is_verified": 1},
  {"channel_id": "UC3", "title": "Titled", "uploader_id": "@t", "channel_is_verified": "true",
   "description": "About"}
]})";

YtDlpYouTubeSearchService service(const testsupport::FakeTools& tools, double timeout = 45) {
    return YtDlpYouTubeSearchService(tools.manager(), {}, timeout, testsupport::offlineNamesPolicy());
}

}  // namespace

TEST(YtDlpYouTubeSearchService, VideoSearchUsesASearchExpressionAfterTheOptionEnd) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp", kVideoOutput);
    EXPECT_TRUE(service(tools).searchVideos("   ", 5).empty());
    EXPECT_TRUE(service(tools).searchVideos("cats", 0).empty());
    EXPECT_TRUE(tools.runs("yt-dlp").empty());

    auto hits = service(tools).searchVideos("  cats ", 2);
    EXPECT_EQ(tools.runs("yt-dlp").at(0),
              withBase({"--flat-playlist", "--no-warnings", "--playlist-end", "2", "-J", "--", "ytsearch2:cats"}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].videoID, "v1");
    EXPECT_EQ(hits[0].channelName, "Chan");
    EXPECT_EQ(hits[0].duration, 61.5);
    EXPECT_EQ(hits[0].viewCount, 1234);
    EXPECT_EQ(hits[0].thumbnailURL, "https://i.ytimg.com/big.jpg");
    EXPECT_EQ(hits[0].videoURL(), "https://www.youtube.com/watch?v=v1");
    EXPECT_EQ(hits[1].videoID, "v2");
    EXPECT_EQ(hits[1].title, "");
    EXPECT_EQ(hits[1].channelName, "Up");
    EXPECT_EQ(hits[1].viewCount, std::nullopt);
}

TEST(YtDlpYouTubeSearchService, ChannelSearchGoesThroughTheFilteredResultsPage) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp", kChannelOutput);
    auto hits = service(tools).searchChannels("lo-fi & beats", 10);
    EXPECT_EQ(tools.runs("yt-dlp").at(0).back(),
              "https://www.youtube.com/results?search_query=lo-fi%20%26%20beats&sp=EgIQAg==");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].channelID, "UC2");
    EXPECT_EQ(hits[0].handle, std::nullopt);
    EXPECT_EQ(hits[0].subscriberCount, 1234);
    EXPECT_TRUE(hits[0].isVerified);
    EXPECT_EQ(hits[0].channelURL, "https://www.youtube.com/channel/UC2");
    EXPECT_EQ(hits[1].name, "Titled");
    EXPECT_EQ(hits[1].handle, "@t");
    EXPECT_FALSE(hits[1].isVerified);
    EXPECT_EQ(hits[1].description, "About");
}

TEST(YtDlpYouTubeSearchService, LatestUploadsListTheVideosTabOfYouTubeChannelsOnly) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp", kVideoOutput);
    service(tools).latestVideos("https://www.youtube.com/@Host//", 3);
    service(tools).latestVideos("https://m.youtube.com/@Host/videos", 3);
    EXPECT_TRUE(service(tools).latestVideos("https://example.com/@Host", 3).empty());
    EXPECT_TRUE(service(tools).latestVideos("https://www.youtube.com/@Host", 0).empty());
    auto runs = tools.runs("yt-dlp");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].back(), "https://www.youtube.com/@Host/videos");
    EXPECT_EQ(runs[1].back(), "https://m.youtube.com/@Host/videos");
}

TEST(YtDlpYouTubeSearchService, FailuresGiveEmptyListsAndALogLine) {
    testsupport::FakeTools missing;
    EXPECT_TRUE(service(missing).searchVideos("cats", 3).empty());
    EXPECT_TRUE(testsupport::logContains("YouTube search: yt-dlp not available"));

    testsupport::FakeTools failing;
    failing.installPrinting("yt-dlp", kVideoOutput, 1);
    EXPECT_TRUE(service(failing).searchVideos("cats", 3).empty());
    EXPECT_TRUE(testsupport::logContains("YouTube search failed"));

    testsupport::FakeTools sleeping;
    const auto pidFile = sleeping.folder() / "pid";
    sleeping.install("yt-dlp", "echo $$ > '" + pidFile.string() + "'\nsleep 30");
    EXPECT_TRUE(service(sleeping, 1).searchVideos("cats", 3).empty());
    EXPECT_TRUE(testsupport::logContains("YouTube search errored"));
    pid_t pid = std::stoi(testsupport::readFile(pidFile));
    EXPECT_EQ(::kill(pid, 0), -1) << "the timed-out child is still running";

    testsupport::FakeTools garbage;
    garbage.installPrinting("yt-dlp", "[1, 2]");
    EXPECT_TRUE(service(garbage).searchVideos("cats", 3).empty());
}
