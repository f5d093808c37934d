#include "QuillaryCore/Pipeline/Engines/YtDlpAudioHook.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"

using namespace quillary;
namespace fs = std::filesystem;

namespace {

const std::string kURL = "https://www.youtube.com/watch?v=abcdefghijk";

// A yt-dlp that writes "<template>" with mp3 (and the info file when asked).
const char* kWritingYtDlp =
    "out=''\nprev=''\ninfo=no\nfor a in \"$@\"; do [ \"$prev\" = '-o' ] && out=\"$a\"; "
    "[ \"$a\" = '--write-info-json' ] && info=yes; prev=\"$a\"; done\n"
    "base=\"${out%.%(ext)s}\"\nprintf 'ID3' > \"$base.mp3\"\n"
    "[ $info = yes ] && printf '{\"title\":\"Real title\",\"uploader\":\"Up\"}' > \"$base.info.json\"\nexit 0";

struct Hook {
    testsupport::FakeTools tools;
    testsupport::TempDir media;
    std::vector<std::string> reported;

    Hook() { tools.install("ffmpeg", "exit 0"); }

    YouTubeAudioHook make(bool withCallback = true) {
        YtDlpAudioHook::MetadataCallback callback;
        if (withCallback) {
            callback = [this](const std::string& guid, const std::string& slug, const ResolvedMedia& m) {
                reported.push_back(guid + "|" + slug + "|" + m.title);
            };
        }
        return YtDlpAudioHook::make(media.path(), tools.manager(), {}, YtDlpAudioHook::defaultTimeout, callback);
    }

    PipelineError failure(YouTubeAudioHook hook, const MediaDownloadRequest& episode) {
        try {
            hook(kURL, episode, {});
        } catch (const PipelineError& error) {
            return error;
        }
        ADD_FAILURE() << "the hook did not fail";
        return PipelineError::transient("");
    }
};

MediaDownloadRequest episode(std::string title = "A title") { return {"yt:ABC", "My Show", kURL, std::move(title)}; }

}  // namespace

TEST(YtDlpAudioHook, ArgumentsEndWithTheURLAfterTheOptionEnd) {
    auto args = YtDlpAudioHook::buildAudioArgs("/m/s/x.%(ext)s", fs::path("/tools"), true, "-rf");
    EXPECT_EQ(args, testsupport::withBase({"--continue", "--no-playlist", "--no-progress", "--extract-audio",
                                           "--audio-format", "mp3", "--audio-quality", "0", "-o", "/m/s/x.%(ext)s",
                                           "--ffmpeg-location", "/tools", "--write-info-json", "--", "-rf"}));
    EXPECT_EQ(YtDlpAudioHook::buildAudioArgs("t", std::nullopt, false, "u").size(), 14u);
}

TEST(YtDlpAudioHook, DownloadsIntoTheShowFolderAndReportsMetadataForAddressTitles) {
    Hook hook;
    hook.tools.install("yt-dlp", kWritingYtDlp);
    fs::path audio = hook.make()(kURL, episode("https://youtu.be/abcdefghijk"), {});
    const fs::path folder = URLSessionDownloader::showFolder(hook.media.path(), "My Show");
    EXPECT_EQ(audio, folder / (URLSessionDownloader::mediaStem("yt:ABC") + ".mp3"));
    EXPECT_TRUE(fs::exists(audio));
    EXPECT_EQ(hook.reported, (std::vector<std::string>{"yt:ABC|My Show|Real title"}));
    EXPECT_FALSE(fs::exists(folder / (URLSessionDownloader::mediaStem("yt:ABC") + ".info.json")));
    auto run = hook.tools.runs("yt-dlp").at(0);
    EXPECT_EQ(run.at(run.size() - 3), "--write-info-json");
    EXPECT_EQ(run.at(run.size() - 4), hook.tools.binDir().string());

    // The file is there now: no second run.
    EXPECT_EQ(hook.make()(kURL, episode(), {}), audio);
    EXPECT_EQ(hook.tools.runs("yt-dlp").size(), 1u);
}

TEST(YtDlpAudioHook, MetadataOnlyForAddressTitlesWithACallback) {
    Hook hook;
    hook.tools.install("yt-dlp", kWritingYtDlp);
    hook.make()(kURL, episode("Plain title"), {});
    MediaDownloadRequest other{"yt:DEF", "My Show", kURL, "https://x"};
    hook.make(false)(kURL, other, {});
    for (const auto& run : hook.tools.runs("yt-dlp")) {
        EXPECT_EQ(std::count(run.begin(), run.end(), "--write-info-json"), 0);
    }
    EXPECT_TRUE(hook.reported.empty());
}

TEST(YtDlpAudioHook, MissingToolsArePermanentEvenWhenTheFileExists) {
    Hook hook;
    auto noYtDlp = hook.failure(hook.make(), episode());
    EXPECT_EQ(noYtDlp.kind(), PipelineError::Kind::permanent);
    EXPECT_EQ(noYtDlp.message(),
              "yt-dlp not installed \u2014 required to download this URL. Install it from the first-run setup.");
    hook.tools.install("yt-dlp", kWritingYtDlp);
    fs::remove(hook.tools.binDir() / "ffmpeg");
    auto noFFmpeg = hook.failure(hook.make(), episode());
    EXPECT_EQ(noFFmpeg.kind(), PipelineError::Kind::permanent);
    EXPECT_EQ(noFFmpeg.message(),
              "ffmpeg not found \u2014 required to extract audio. Reopen Setup in Quillary (Settings) to install it.");
}

TEST(YtDlpAudioHook, FailedRunsAreTransientWithTheTailOfStandardError) {
    Hook hook;
    std::string longError = std::string(600, 'a') + std::string(400, 'b');
    hook.tools.installPrinting("yt-dlp", "", 2, longError);
    auto failed = hook.failure(hook.make(), episode());
    EXPECT_EQ(failed.kind(), PipelineError::Kind::transient);
    EXPECT_EQ(failed.message(),
              "yt-dlp exited 2 for https://www.youtube.com/watch\nstderr: " + std::string(400, 'b'));

    hook.tools.installPrinting("yt-dlp", "", 0);
    auto missing = hook.failure(hook.make(), episode());
    EXPECT_EQ(missing.message(),
              "yt-dlp reported success but " + URLSessionDownloader::mediaStem("yt:ABC") + ".mp3 is missing");
}
