#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/Engines/CaptionLanguageMatcher.hpp"
#include "QuillaryCore/Pipeline/Engines/YtDlpCaptionFetching.hpp"
#include "QuillaryCore/Sources/CaptionFallback.hpp"

using namespace quillary;
using namespace std::chrono_literals;

namespace {

CaptionTrack track(std::string code, bool isAuto) { return CaptionTrack{code, code, isAuto, std::nullopt}; }

// Records what the adapter asks for and answers with canned results.
class FakeBackend : public YtDlpCaptionBackend {
public:
    CaptionManifest listManifest(const std::string& videoURL, std::chrono::seconds timeout, std::stop_token) override {
        calls.push_back("manifest " + videoURL + " " + std::to_string(timeout.count()));
        return CaptionManifest{YouTubeVideoMeta{"id", "Title", {}, {}, {}, "en", 1.5}, {track("en", false)}};
    }
    std::optional<std::string> fetchTrackViaHTTP(const CaptionTrack& t, std::chrono::seconds timeout,
                                                 std::stop_token) override {
        calls.push_back("http " + t.languageCode + " " + std::to_string(timeout.count()));
        return std::nullopt;
    }
    std::optional<std::string> fetchTrack(const std::string& videoURL, const CaptionTrack& t,
                                          std::chrono::seconds timeout, std::stop_token) override {
        calls.push_back("yt-dlp " + videoURL + " " + t.languageCode + " " + std::to_string(timeout.count()));
        return "WEBVTT\n\n";
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST(CaptionLanguageMatcher, ChoosesByLanguageThenOriginThenFallbacks) {
    using CaptionLanguageMatcher::selectTrack;
    EXPECT_EQ(selectTrack({track("en", true), track("en", false)}, std::string("EN"), std::nullopt), track("en", false));
    EXPECT_EQ(selectTrack({track("en-US", true)}, std::string("en"), std::nullopt), track("en-US", true));
    const std::vector<CaptionTrack> frAndOrig = {track("fr", false), track("de-orig", true)};
    EXPECT_EQ(selectTrack(frAndOrig, std::string("es"), std::string("fr")), track("de-orig", true));
    EXPECT_EQ(selectTrack(frAndOrig, std::nullopt, std::string("fr")), track("fr", false));
    EXPECT_EQ(selectTrack(frAndOrig, std::string(""), std::string("fr")), track("de-orig", true));
    EXPECT_EQ(selectTrack({track("ja", true), track("ko", false)}, std::nullopt, std::nullopt), track("ko", false));
    EXPECT_EQ(selectTrack({track("ja", true), track("de-AT", true), track("en-GB", true)}, std::nullopt, std::nullopt),
              track("en-GB", true));
    EXPECT_EQ(selectTrack({}, std::string("en"), std::string("de")), std::nullopt);
}

TEST(CaptionFallback, SourceChains) {
    using Chain = std::vector<std::string>;
    EXPECT_EQ(CaptionFallback::sourceChain("whisper", "manual_auto_whisper"), Chain{"whisper"});
    EXPECT_EQ(CaptionFallback::sourceChain("auto-captions", "manual_whisper"), (Chain{"manual", "auto", "whisper"}));
    EXPECT_EQ(CaptionFallback::sourceChain("captions", "manual_auto_whisper"), (Chain{"manual", "auto", "whisper"}));
    EXPECT_EQ(CaptionFallback::sourceChain("captions", "manual_whisper"), (Chain{"manual", "whisper"}));
    EXPECT_EQ(CaptionFallback::sourceChain("", "manual_whisper"), (Chain{"manual", "whisper"}));
    EXPECT_EQ(CaptionFallback::sourceChain("Whisper", "manual_whisper"), (Chain{"manual", "whisper"}));
}

TEST(YtDlpCaptionFetching, GivesEachOperationItsTimeout) {
    auto backend = std::make_shared<FakeBackend>();
    YtDlpCaptionFetching fetching(backend);
    const CaptionFetching& captions = fetching;
    EXPECT_TRUE(captions.listManifest("https://youtu.be/x", {}).meta.has_value());
    EXPECT_EQ(captions.listTracks("https://youtu.be/x", {}), std::vector<CaptionTrack>{track("en", false)});
    EXPECT_EQ(captions.fetchTrackViaHTTP(track("de", true), {}), std::nullopt);
    EXPECT_EQ(captions.fetchTrack("https://youtu.be/x", track("de", true), {}), "WEBVTT\n\n");
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"manifest https://youtu.be/x 60", "manifest https://youtu.be/x 15",
                                                        "http de 15", "yt-dlp https://youtu.be/x de 20"}));
}
