#include "QuillaryCore/Pipeline/Engines/YouTubeTranscriptService.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/YouTube/YouTubeURL.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"

using namespace quillary;

namespace {

const std::string kVideo = "https://www.youtube.com/watch?v=abcdefghijk";

std::string vtt(const std::string& line) { return "WEBVTT\n\n00:00:00.000 --> 00:00:01.500\n" + line + "\n"; }

class FakeCaptions : public CaptionFetching {
public:
    CaptionManifest manifest;
    std::map<std::string, std::string> direct;  // by language
    std::map<std::string, std::string> viaYtDlp;
    mutable std::vector<std::string> calls;

    CaptionManifest listManifest(const std::string& url, std::stop_token) const override {
        calls.push_back("manifest " + url);
        return manifest;
    }
    std::vector<CaptionTrack> listTracks(const std::string& url, std::stop_token stop) const override {
        return listManifest(url, stop).tracks;
    }
    std::optional<std::string> fetchTrackViaHTTP(const CaptionTrack& track, std::stop_token) const override {
        calls.push_back("http " + track.languageCode);
        auto found = direct.find(track.languageCode);
        return found == direct.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::string> fetchTrack(const std::string&, const CaptionTrack& track,
                                          std::stop_token) const override {
        calls.push_back("yt-dlp " + track.languageCode);
        auto found = viaYtDlp.find(track.languageCode);
        return found == viaYtDlp.end() ? std::nullopt : std::optional(found->second);
    }
};

}  // namespace

TEST(YouTubeTranscriptService, OnlyVideoLinksAreFetched) {
    FakeCaptions fake;
    EXPECT_THROW(YouTubeTranscriptService::captions("https://www.youtube.com/@Host", std::nullopt, &fake),
                 YouTubeTranscriptError);
    try {
        YouTubeTranscriptService::captions(" https://www.youtube.com/playlist?list=PL1", std::nullopt, &fake);
    } catch (const YouTubeTranscriptError& error) {
        EXPECT_EQ(error.link(), " https://www.youtube.com/playlist?list=PL1");
    }
    EXPECT_THROW(YouTubeTranscriptService::captions("not youtube at all", std::nullopt, &fake), YouTubeURLError);
    EXPECT_TRUE(fake.calls.empty());
}

TEST(YouTubeTranscriptService, OriginalLanguageBeatsEnglishAndYtDlpBacksUpTheDirectFetch) {
    FakeCaptions fake;
    fake.manifest.meta = YouTubeVideoMeta{"abcdefghijk", "", "UC1", "@h", "Chan", "de", 1.5};
    fake.manifest.tracks = {CaptionTrack{"en", "English", false, std::nullopt},
                            CaptionTrack{"de", "Deutsch", true, std::nullopt}};
    fake.viaYtDlp["de"] = vtt("Hallo");
    auto [transcript, tracks] = YouTubeTranscriptService::captionsWithTracks(kVideo, &fake);
    ASSERT_TRUE(transcript);
    EXPECT_EQ(tracks.size(), 2u);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"manifest " + kVideo, "http de", "yt-dlp de"}));
    EXPECT_TRUE(testsupport::logContains(
        "YouTubeTranscriptService: direct HTTP caption fetch missed, falling back to yt-dlp"));
    EXPECT_EQ(transcript->title, "abcdefghijk");
    EXPECT_EQ(transcript->channelName, "Chan");
    EXPECT_EQ(transcript->aspectRatio, 1.5);
    EXPECT_EQ(transcript->language, "de");
    EXPECT_EQ(transcript->captionsAuto, true);
    ASSERT_EQ(transcript->segments.size(), 1u);
    EXPECT_EQ(transcript->segments[0].text, "Hallo");
}

TEST(YouTubeTranscriptService, ADesiredLanguageKeepsTheOriginalOut) {
    FakeCaptions fake;
    fake.manifest.meta = YouTubeVideoMeta{"abcdefghijk", "Title", {}, {}, {}, "de", {}};
    fake.manifest.tracks = {CaptionTrack{"de", "Deutsch", false, std::nullopt},
                            CaptionTrack{"en", "English", false, std::nullopt}};
    fake.direct["en"] = vtt("Hello");
    auto transcript = YouTubeTranscriptService::captions(kVideo, "fr", &fake);
    ASSERT_TRUE(transcript);
    EXPECT_EQ(transcript->language, "en");
    EXPECT_EQ(transcript->title, "Title");

    fake.manifest.tracks.clear();
    EXPECT_FALSE(YouTubeTranscriptService::captions(kVideo, std::nullopt, &fake));
    EXPECT_TRUE(testsupport::logContains("YouTubeTranscriptService: no caption tracks in manifest"));
}

TEST(YouTubeTranscriptService, AKnownTrackNeedsNoManifest) {
    FakeCaptions fake;
    fake.direct["en"] = vtt("Hello");
    auto transcript =
        YouTubeTranscriptService::captions(kVideo, CaptionTrack{"en", "English", false, std::nullopt}, &fake);
    ASSERT_TRUE(transcript);
    EXPECT_EQ(transcript->title, "abcdefghijk");
    EXPECT_FALSE(transcript->channelID);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"http en"}));
    EXPECT_FALSE(YouTubeTranscriptService::captions(kVideo, CaptionTrack{"xx", "X", false, std::nullopt}, &fake));
    EXPECT_TRUE(testsupport::logContains("YouTubeTranscriptService: fetch of known track failed"));
}

TEST(YouTubeTranscriptService, RendersEveryFormat) {
    ExtractedTranscript transcript;
    transcript.title = "Demo";
    TranscriptionSegment hello;
    hello.end = 1;
    hello.text = "Hello";
    hello.speaker = 0;
    TranscriptionSegment world;
    world.start = 1;
    world.end = 2.5;
    world.text = "World";
    transcript.segments = {hello, world};
    using YouTubeTranscriptService::render;
    EXPECT_EQ(render(transcript, "md"), "# Demo\n\nHello\nWorld\n");
    EXPECT_EQ(render(transcript, "TXT"), "Hello\nWorld\n");
    EXPECT_EQ(render(transcript, "json"),
              R"([{"start":0.0,"end":1.0,"speaker":"S1","text":"Hello"},{"start":1.0,"end":2.5,"text":"World"}])");
    EXPECT_NE(render(transcript, "srt").find("00:00:01,000 --> 00:00:02,500"), std::string::npos);

    ExtractedTranscript empty;
    empty.title = "Demo";
    EXPECT_EQ(render(empty, "vtt"), "WEBVTT\n\n");
    EXPECT_EQ(render(empty, "srt"), "");
    EXPECT_EQ(render(empty, "csv"), "start,end,speaker,text\n");
    EXPECT_EQ(render(empty, "json"), "[]");
    EXPECT_EQ(render(empty, "txt"), "\n");
    EXPECT_EQ(render(empty, "md"), "# Demo\n\n\n");
}
