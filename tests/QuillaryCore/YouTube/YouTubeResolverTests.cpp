#include "QuillaryCore/YouTube/YouTubeResolver.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Tools/SubprocessError.hpp"
#include "QuillaryCore/YouTube/YouTubeClassify.hpp"
#include "QuillaryCore/YouTube/YouTubeManifest.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/TestSupport/Fixtures.hpp"

using namespace quillary;
using testsupport::withBase;

namespace {

const std::string kChannel = "UCabcdefghijklmnopqrstuv";

YouTubeResolverError::Kind resolverFailure(const YouTubeResolver& resolver, const std::string& input) {
    try {
        resolver.resolveChannelID(input);
    } catch (const YouTubeResolverError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error for " << input;
    return YouTubeResolverError::Kind::notResolved;
}

YtDlpJSON::Object object(const std::string& json) { return *YtDlpJSON::parseObject(json); }

}  // namespace

TEST(YouTubeResolver, ChannelIDsInTheLinkNeedNoChildProcess) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp", kChannel + "\n");
    YouTubeResolver resolver(tools.manager());
    EXPECT_EQ(resolver.resolveChannelID("https://www.youtube.com/feeds/videos.xml?channel_id=not-an-id"), "not-an-id");
    EXPECT_EQ(resolver.resolveChannelID("https://www.youtube.com/channel/" + kChannel), kChannel);
    EXPECT_TRUE(tools.runs("yt-dlp").empty());
}

TEST(YouTubeResolver, OtherLinksRunYtDlpOnceWithTheLinkAfterTheOptionEnd) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp", "\nWARNING: something\n   " + kChannel + "  \n");
    YouTubeResolver resolver(tools.manager());
    const std::pair<std::string, std::string> cases[] = {
        {"https://www.youtube.com/@Host", "https://www.youtube.com/@Host"},
        {"https://youtu.be/abcdefghijk", "https://www.youtube.com/watch?v=abcdefghijk"},
        {"https://www.youtube.com/playlist?list=PL1", "https://www.youtube.com/playlist?list=PL1"},
        {"https://www.youtube.com/c/Legacy", "https://www.youtube.com/c/Legacy"},
        {"-handle", "https://www.youtube.com/@-handle"},
    };
    for (const auto& [input, url] : cases) {
        EXPECT_EQ(resolver.resolveChannelID(input), kChannel) << input;
        EXPECT_EQ(tools.runs("yt-dlp").back(),
                  withBase({"--skip-download", "--playlist-end", "1", "--print", "%(channel_id)s", "--", url}));
    }
    EXPECT_EQ(tools.runs("yt-dlp").size(), std::size(cases));
}

TEST(YouTubeResolver, FailuresAreNamed) {
    testsupport::FakeTools tools;
    EXPECT_EQ(resolverFailure(YouTubeResolver(tools.manager()), "@Host"), YouTubeResolverError::Kind::ytdlpMissing);
    tools.installPrinting("yt-dlp", "UCabcdefghijklmnopqrstu\n");
    EXPECT_EQ(resolverFailure(YouTubeResolver(tools.manager()), "@Host"), YouTubeResolverError::Kind::notResolved);
    EXPECT_EQ(resolverFailure(YouTubeResolver(tools.manager()), "not a link"), YouTubeResolverError::Kind::notResolved);
    tools.installPrinting("yt-dlp", "", 1);
    try {
        YouTubeResolver(tools.manager()).resolveChannelID("@Host");
        FAIL();
    } catch (const YouTubeResolverError& error) {
        EXPECT_EQ(error.kind(), YouTubeResolverError::Kind::ytdlpFailed);
        EXPECT_EQ(error.detail(), "yt-dlp exited 1");
    }
    tools.installPrinting("yt-dlp", "", 2, "  ERROR: private video\n");
    try {
        YouTubeResolver(tools.manager()).resolveChannelID("@Host");
        FAIL();
    } catch (const YouTubeResolverError& error) {
        EXPECT_EQ(error.detail(), "ERROR: private video");
    }
}

TEST(YouTubeResolver, EnumeratesTheRequestedTabsAndMergesThem) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp",
                          "{\"id\":\"aaaaaaaaaaa\",\"title\":\"A\",\"upload_date\":\"20240501\"}\n"
                          "not json\n\n"
                          "{\"id\":\"bbbbbbbbbbb\",\"duration\":61.9,\"timestamp\":1714607999}\n");
    YouTubeResolver resolver(tools.manager());
    EXPECT_TRUE(resolver.enumerateVideos(kChannel, 5, std::nullopt, false, false).empty());
    EXPECT_TRUE(tools.runs("yt-dlp").empty());

    auto entries = resolver.enumerateVideos(kChannel, std::nullopt, "2024-05-01", false, true);
    ASSERT_EQ(tools.runs("yt-dlp").size(), 1u);
    EXPECT_EQ(tools.runs("yt-dlp")[0], withBase({"--flat-playlist", "--dump-json", "--dateafter", "20240501", "--",
                                                 "https://www.youtube.com/channel/" + kChannel + "/shorts"}));
    ASSERT_EQ(entries.size(), 2u);

    entries = resolver.enumerateVideos(kChannel, 30, std::nullopt, true, true);
    EXPECT_EQ(tools.runs("yt-dlp")[1], withBase({"--flat-playlist", "--dump-json", "--playlist-end", "30", "--",
                                                 "https://www.youtube.com/channel/" + kChannel + "/videos"}));
    ASSERT_EQ(entries.size(), 2u);  // the Shorts tab listed the same two videos
    EXPECT_EQ(entries[0], (YouTubeManifest::Entry{"aaaaaaaaaaa", "A", "2024-05-01",
                                                  "https://www.youtube.com/watch?v=aaaaaaaaaaa", "", std::nullopt}));
    EXPECT_EQ(entries[1].title, "bbbbbbbbbbb");
    EXPECT_EQ(entries[1].pubDate, "2024-05-01");
    EXPECT_EQ(entries[1].durationSec, 61);
}

TEST(YouTubeResolver, FirstChannelIDReadsTrimmedLines) {
    EXPECT_EQ(YouTubeResolver::firstChannelID("x\n " + kChannel + "\t\n"), kChannel);
    EXPECT_EQ(YouTubeResolver::firstChannelID("none"), std::nullopt);
}

TEST(YouTubeResolver, PreviewReadsTheFeedLevelTitleAndFirstThumbnail) {
    auto preview = YouTubeResolver::parseRSSPreview(
        testsupport::readFile(testsupport::fixturePath("feeds/youtube-channel.xml")));
    EXPECT_EQ(preview.title, "Tube Channel");
    EXPECT_EQ(preview.entryCount, 3);
    EXPECT_EQ(preview.firstThumbnailURL, "https://i.ytimg.com/vi/AAAAAAAAAAA/hqdefault.jpg");
    auto empty = YouTubeResolver::parseRSSPreview("<feed><title>Only</title></feed>");
    EXPECT_EQ(empty, (YouTubeResolver::RSSPreview{"Only", 0, ""}));
}

TEST(YouTubeManifest, DatesDurationsAndMerging) {
    auto entries = YouTubeManifest::fromVideos({
        object(R"({"id":"a","timestamp":0,"upload_date":20240102})"),
        object(R"({"id":"b","upload_date":"2024-01-02"})"),
        object(R"({"id":"c","upload_date":"2024010"})"),
        object(R"({"id":"d","duration":"61"})"),
        object(R"({"title":"no id"})"),
        object(R"({"id":"","url":"u1"})"),
    });
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].pubDate, "2024-01-02");
    EXPECT_EQ(entries[1].pubDate, "2024-01-02");
    EXPECT_EQ(entries[2].pubDate, "2024010");
    EXPECT_EQ(entries[3].durationSec, std::nullopt);
    EXPECT_EQ(entries[3].pubDate, "");
    EXPECT_EQ(entries[4].guid, "u1");

    YouTubeManifest::Entry video{"x", "from videos", "", "", "", std::nullopt};
    YouTubeManifest::Entry shortOne{"x", "from shorts", "", "", "", std::nullopt};
    YouTubeManifest::Entry other{"y", "y", "", "", "", std::nullopt};
    auto merged = YouTubeManifest::mergeEntries({video, video}, {shortOne, other});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].title, "from videos");
    EXPECT_EQ(merged[1].guid, "y");
}

TEST(YouTubeClassify, MetadataRules) {
    struct Case {
        const char* json;
        const char* category;
    };
    const Case cases[] = {
        {R"({})", "ok"},
        {R"({"live_status":"is_upcoming"})", "live"},
        {R"({"live_status":"was_live"})", "ok"},
        {R"({"is_live":"yes"})", "live"},
        {R"({"url":"https://www.youtube.com/shorts/x","duration":300})", "short"},
        {R"({"url":"","webpage_url":"https://www.youtube.com/shorts/x","duration":300})", "ok"},
        {R"({"duration":60})", "short"},
        {R"({"duration":60.5})", "ok"},
        {R"({"availability":"subscriber_only","age_limit":18})", "members_only"},
        {R"({"age_limit":18})", "age_restricted"},
        {R"({"availability":"needs_auth"})", "age_restricted"},
        {R"({"age_limit":17})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(YouTubeClassify::classify(object(c.json)).category, c.category) << c.json;
    EXPECT_EQ(YouTubeClassify::classify(object(R"({"duration":10})")).message, "YouTube Short.");
}

TEST(YouTubeClassify, ErrorPhrasesInTableOrder) {
    using YouTubeClassify::classifyError;
    EXPECT_EQ(classifyError("ERROR: Sign In To Confirm Your Age"),
              (YouTubeClassify::Classification{"age_restricted",
                                               "Age-restricted \u2014 needs sign-in, can't be downloaded."}));
    EXPECT_EQ(classifyError("confirm your age; not available in your country").category, "age_restricted");
    EXPECT_EQ(classifyError("Premieres in 3 hours; members-only").category, "members_only");
    EXPECT_EQ(classifyError("This live event will begin in 5 minutes").category, "live");
    EXPECT_EQ(classifyError("geo restricted").category, "region_locked");
    EXPECT_EQ(classifyError(""), (YouTubeClassify::Classification{"ok", ""}));
}
