#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetcher.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/Engines/YtDlpVideoMetadataFetcher.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

using namespace quillary;
using testsupport::withBase;

namespace {

const std::string kVideo = "https://www.youtube.com/watch?v=abcdefghijk";
const std::string kVTT = "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHello\n";

YtDlpCaptionFetcher fetcher(const testsupport::FakeTools& tools) {
    return YtDlpCaptionFetcher(tools.manager(), {}, testsupport::offlineNamesPolicy());
}

// A yt-dlp that writes "<template with en.vtt>" like a caption download and
// records the folder it was given.
void installCaptionWriter(testsupport::FakeTools& tools, const std::string& body) {
    tools.install("yt-dlp", "out=''\nprev=''\nfor a in \"$@\"; do [ \"$prev\" = '-o' ] && out=\"$a\"; prev=\"$a\"; done\n"
                            "dir=$(dirname \"$out\")\necho \"$dir\" > '" +
                                (tools.folder() / "captions-dir").string() + "'\n" + body);
}

}  // namespace

TEST(YtDlpCaptionFetcher, ManifestLineGivesMetadataAndSortedTracks) {
    auto manifest = YtDlpCaptionFetcher::parseManifestLine(R"({"id":"vid","title":"T","channel_id":"UC1",
        "uploader_id":"@h","channel":"NA","language":"de","width":640,"height":360,
        "subtitles":{"fr":[{"ext":"vtt","url":"https://x/fr.vtt","name":"French"}],
                     "en":[{"ext":"json3","url":"https://x/en.json","name":"English"},{"ext":"srv1","url":"u"}],
                     "de":"oops"},
        "automatic_captions":{"en-orig":[{"ext":"vtt","url":"https://x/a.vtt"}]}})");
    ASSERT_TRUE(manifest.meta);
    EXPECT_EQ(*manifest.meta, (YouTubeVideoMeta{"vid", "T", "UC1", "@h", std::nullopt, "de", 640.0 / 360.0}));
    ASSERT_EQ(manifest.tracks.size(), 4u);
    EXPECT_EQ(manifest.tracks[0], (CaptionTrack{"de", "de", false, std::nullopt}));
    EXPECT_EQ(manifest.tracks[1], (CaptionTrack{"en", "English", false, std::nullopt}));
    EXPECT_EQ(manifest.tracks[2], (CaptionTrack{"fr", "French", false, "https://x/fr.vtt"}));
    EXPECT_EQ(manifest.tracks[3], (CaptionTrack{"en-orig", "en-orig", true, "https://x/a.vtt"}));

    EXPECT_EQ(YtDlpCaptionFetcher::parseManifestLine(R"({"id":"v","aspect_ratio":1.78,"width":4,"height":3})")
                  .meta->aspectRatio,
              1.78);
    EXPECT_EQ(YtDlpCaptionFetcher::parseManifestLine(R"({"id":"v","aspect_ratio":"1.5"})").meta->aspectRatio, 1.5);
    EXPECT_EQ(YtDlpCaptionFetcher::parseManifestLine(R"({"id":"v","width":4,"height":0})").meta->aspectRatio,
              std::nullopt);
    auto noID = YtDlpCaptionFetcher::parseManifestLine(R"({"id":"","subtitles":{"en":[]}})");
    EXPECT_FALSE(noID.meta);
    EXPECT_EQ(noID.tracks.size(), 1u);
    EXPECT_TRUE(YtDlpCaptionFetcher::parseManifestLine("not json").tracks.empty());
}

TEST(YtDlpCaptionFetcher, ManifestProbeRunsOnceAndFailsSoft) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp", "\n{\"id\":\"vid\",\"subtitles\":{\"en\":[]}}\n{\"id\":\"second\"}\n");
    auto manifest = fetcher(tools).listManifest(kVideo, 15);
    EXPECT_EQ(tools.runs("yt-dlp").at(0),
              withBase({"--skip-download", "--no-playlist", "--no-warnings", "--dump-json", "--", kVideo}));
    EXPECT_EQ(manifest.meta->videoID, "vid");

    tools.installPrinting("yt-dlp", "{}", 1);
    EXPECT_TRUE(fetcher(tools).listTracks(kVideo, 15).empty());
    EXPECT_TRUE(testsupport::logContains("YtDlpCaptionFetcher.listManifest: probe failed or timed out"));

    EXPECT_TRUE(fetcher(tools).listTracks("http://192.168.0.10/watch?v=abcdefghijk", 15).empty());
    EXPECT_TRUE(testsupport::logContains("YtDlpCaptionFetcher.listManifest: rejected unsafe URL"));
    EXPECT_EQ(tools.runs("yt-dlp").size(), 2u);
}

TEST(YtDlpCaptionFetcher, TrackDownloadReadsTheVTTFileAndRemovesItsFolder) {
    testsupport::FakeTools tools;
    installCaptionWriter(tools, "printf '" + std::string("WEBVTT\\n\\nx\\n") + "' > \"$dir/cap.en.vtt\"");
    auto text = fetcher(tools).fetchTrack(kVideo, CaptionTrack{"en", "English", true, std::nullopt}, 20);
    EXPECT_EQ(text, "WEBVTT\n\nx\n");
    auto run = tools.runs("yt-dlp").at(0);
    std::string folder = testsupport::readFile(tools.folder() / "captions-dir");
    folder.pop_back();
    EXPECT_EQ(run, withBase({"--skip-download", "--no-playlist", "--no-progress", "--sub-format", "vtt/best",
                             "--convert-subs", "vtt", "--sub-langs", "en", "-o", folder + "/cap.%(ext)s",
                             "--write-auto-subs", "--", kVideo}));
    EXPECT_NE(folder.find("quillary-caps-"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder));

    installCaptionWriter(tools, "printf '  \\n' > \"$dir/cap.en.vtt\"");
    EXPECT_FALSE(fetcher(tools).fetchTrack(kVideo, CaptionTrack{"en", "English", false, std::nullopt}, 20));
    EXPECT_TRUE(testsupport::logContains("YtDlpCaptionFetcher.fetchTrack: yt-dlp failed, timed out, or produced no VTT"));
}

TEST(YtDlpCaptionFetcher, FetchProbesTheLanguageOnlyWithoutAHint) {
    testsupport::FakeTools tools;
    installCaptionWriter(tools, "[ \"$out\" = '' ] && { echo NA; exit 0; }\nprintf 'WEBVTT\\n' > \"$dir/cap.de.VTT\"");
    EXPECT_EQ(fetcher(tools).fetch(kVideo, false, "en", 120), "WEBVTT\n");
    ASSERT_EQ(tools.runs("yt-dlp").size(), 1u);
    EXPECT_EQ(tools.runs("yt-dlp")[0].at(10), "en");
    EXPECT_EQ(tools.runs("yt-dlp")[0].at(13), "--write-subs");

    EXPECT_EQ(fetcher(tools).fetch(kVideo, true, std::nullopt, 120), "WEBVTT\n");
    auto runs = tools.runs("yt-dlp");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1], withBase({"--skip-download", "--no-playlist", "--print", "%(language)s", "--", kVideo}));
    EXPECT_EQ(runs[2].at(10), "en,de");
}

TEST(YtDlpCaptionFetcher, FetchRemovesItsFolderWhenYtDlpTimesOut) {
    testsupport::FakeTools tools;
    installCaptionWriter(tools, "sleep 30");
    EXPECT_FALSE(fetcher(tools).fetch(kVideo, false, "en", 1));
    std::string folder = testsupport::readFile(tools.folder() / "captions-dir");
    folder.pop_back();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

class DirectCaptions : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/track.vtt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\n" + kVTT, "text/vtt");
        });
        server.server().Get("/error.vtt", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not found</html>", "text/html");
        });
        server.server().Get("/huge.vtt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("WEBVTT\n\n" + std::string(YtDlpCaptionFetcher::maxCaptionBytes, 'a'), "text/vtt");
        });
        server.server().Get("/moved.vtt", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "http://192.168.1.20/track.vtt");
            res.set_content("moved", "text/plain");
        });
        server.start();
    }

    std::optional<std::string> fetch(const std::string& path) {
        return YtDlpCaptionFetcher::fetchTrackViaHTTP(CaptionTrack{"en", "English", false, server.url(path)},
                                                      testsupport::loopbackSession(), 15);
    }

    testsupport::LoopbackServer server;
};

TEST_F(DirectCaptions, AcceptsOnlyWebVTTWithinTheCap) {
    EXPECT_EQ(fetch("/track.vtt"), "\n" + kVTT);
    EXPECT_FALSE(fetch("/error.vtt"));
    EXPECT_TRUE(testsupport::logContains("YtDlpCaptionFetcher.fetchTrackViaHTTP: response was not WebVTT"));
    EXPECT_FALSE(fetch("/huge.vtt"));
    EXPECT_TRUE(testsupport::logContains("YtDlpCaptionFetcher.fetchTrackViaHTTP: request failed"));
}

TEST_F(DirectCaptions, NeverFollowsARedirectToAPrivateAddress) {
    EXPECT_FALSE(fetch("/moved.vtt"));
    auto refused = YtDlpCaptionFetcher::fetchTrackViaHTTP(
        CaptionTrack{"en", "English", false, "http://10.1.2.3/track.vtt"}, testsupport::loopbackSession(), 15);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(testsupport::logContains("YtDlpCaptionFetcher.fetchTrackViaHTTP: rejected unsafe URL"));
    EXPECT_FALSE(YtDlpCaptionFetcher::fetchTrackViaHTTP(CaptionTrack{"en", "English", false, std::nullopt},
                                                        testsupport::loopbackSession(), 15));
}

TEST(YtDlpVideoMetadataFetcher, ParsesTheFieldLine) {
    using F = YtDlpVideoMetadataFetcher;
    EXPECT_EQ(F::parseMetaLine("id|Title|NA|NA|NA|NA\n"),
              (YouTubeVideoMeta{"id", "Title", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(F::parseMetaLine("id|T|UC1|@h"), (YouTubeVideoMeta{"id", "T", "UC1", "@h", std::nullopt, std::nullopt,
                                                                std::nullopt}));
    EXPECT_EQ(F::parseMetaLine("id|T|UC1|@h|de")->channelName, std::nullopt);
    EXPECT_EQ(F::parseMetaLine("id|T|UC1|@h|de|Chan")->channelName, "Chan");
    EXPECT_EQ(F::parseMetaLine("id|A|B|UC1|@h|de")->channelID, "B");
    EXPECT_EQ(F::parseMetaLine("id|T|UC1"), std::nullopt);
    EXPECT_EQ(F::parseMetaLine(""), std::nullopt);
}

TEST(YtDlpVideoMetadataFetcher, RunsOneShortProbe) {
    testsupport::FakeTools tools;
    tools.installPrinting("yt-dlp", "\nid|T|UC1|@h|en|Chan\n");
    YtDlpVideoMetadataFetcher fetcher(tools.manager(), {}, testsupport::offlineNamesPolicy());
    EXPECT_EQ(fetcher.fetchMeta(kVideo)->channelName, "Chan");
    EXPECT_EQ(tools.runs("yt-dlp").at(0),
              withBase({"--skip-download", "--no-playlist", "--print", YtDlpVideoMetadataFetcher::printTemplate, "--",
                        kVideo}));
    EXPECT_FALSE(fetcher.fetchMeta("http://127.0.0.2/watch?v=abcdefghijk"));
    EXPECT_TRUE(testsupport::logContains("YtDlpVideoMetadataFetcher: rejected unsafe URL"));
    EXPECT_FALSE(fetcher.fetchMeta(""));
    EXPECT_EQ(tools.runs("yt-dlp").size(), 1u);
    tools.installPrinting("yt-dlp", "id|T|UC1|@h|en|Chan\n", 1);
    EXPECT_FALSE(fetcher.fetchMeta(kVideo));
}
