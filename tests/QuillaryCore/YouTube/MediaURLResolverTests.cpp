#include "QuillaryCore/Ingest/MediaURLResolver.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Security/URLSafetyError.hpp"
#include "QuillaryCore/Ingest/YouTubePlaylistResolver.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"

using namespace quillary;
using testsupport::withBase;

TEST(MediaURLResolver, EnumeratesWithALimitAndTheURLAfterTheOptionEnd) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp",
                          "\nplain text\n{\"id\":\"a\",\"title\":\"A\",\"url\":\"https://x/a\"}\n"
                          "{\"id\":\"b\",\"webpage_url\":\"https://x/b\"}\n{\"title\":\"no id\"}\n");
    MediaURLResolver resolver(tools.manager(), {}, testsupport::offlineNamesPolicy());
    auto entries = resolver.enumerate("https://www.youtube.com/playlist?list=PL1", 25);
    EXPECT_EQ(tools.runs("yt-dlp").at(0),
              withBase({"--flat-playlist", "--dump-json", "--no-warnings", "--playlist-end", "25", "--",
                        "https://www.youtube.com/playlist?list=PL1"}));
    EXPECT_EQ(entries, (std::vector<ResolvedEntry>{{"a", "A", "https://x/a"}, {"b", "b", "https://x/b"}}));
    resolver.enumerate("https://www.youtube.com/playlist?list=PL1", 0);
    EXPECT_EQ(tools.runs("yt-dlp").at(1), withBase({"--flat-playlist", "--dump-json", "--no-warnings", "--",
                                                    "https://www.youtube.com/playlist?list=PL1"}));

    auto playlist = YouTubePlaylistResolver::entries("https://www.youtube.com/playlist?list=PL1", 10, resolver);
    EXPECT_EQ(playlist.at(0), (PlaylistEntry{"a", "A", "https://x/a"}));
    EXPECT_TRUE(testsupport::logContains("YouTubePlaylistResolver: resolved"));
}

TEST(MediaURLResolver, RefusesBeforeRunning) {
    testsupport::FakeTools tools;
    MediaURLResolver missing(tools.manager(), {}, testsupport::offlineNamesPolicy());
    EXPECT_THROW(missing.resolve("https://example.com/v"), MediaURLResolverError);
    tools.installPrinting("yt-dlp", "{}");
    MediaURLResolver resolver(tools.manager(), {}, testsupport::offlineNamesPolicy());
    EXPECT_THROW(resolver.resolve("http://10.0.0.7/v"), URLSafetyError);
    EXPECT_THROW(resolver.resolve("file:///etc/passwd"), URLSafetyError);
    EXPECT_TRUE(tools.runs("yt-dlp").empty());
    resolver.resolve("https://example.com/v");
    EXPECT_EQ(tools.runs("yt-dlp").at(0), withBase({"--dump-single-json", "--no-warnings", "--no-playlist", "--",
                                                    "https://example.com/v"}));
}

TEST(MediaURLResolver, ParsesThePageObject) {
    auto media = MediaURLResolver::parse(R"({"_type":"playlist","title":"T","uploader":null,"channel":"C",
        "url":"https://x/p","thumbnails":[{"url":"1"},{"url":"2"},{"url":"3"}],
        "entries":[{"id":"a"},{"title":"no id"},{"id":"b","url":"u"}]})");
    EXPECT_EQ(media.title, "T");
    EXPECT_EQ(media.uploader, "C");
    EXPECT_EQ(media.webpageURL, "https://x/p");
    EXPECT_EQ(media.thumbnail, "3");
    EXPECT_TRUE(media.isPlaylist);
    EXPECT_EQ(media.entries, (std::vector<ResolvedEntry>{{"a", "a", ""}, {"b", "b", "u"}}));

    auto mixed = MediaURLResolver::parse(R"({"uploader":"","channel":"C","entries":[{"id":"a"},1]})");
    EXPECT_EQ(mixed.uploader, "");
    EXPECT_FALSE(mixed.isPlaylist);
    EXPECT_TRUE(mixed.entries.empty());

    try {
        MediaURLResolver::parse(std::string(300, 'x'));
        FAIL();
    } catch (const MediaURLResolverError& error) {
        EXPECT_EQ(error.kind(), MediaURLResolverError::Kind::invalidJSON);
        EXPECT_EQ(error.detail(), std::string(200, 'x'));
    }
}
