// A followed podcast on 127.0.0.1, from the feed to the filed transcript,
// through the real parts only: the feed poller, the queue worker's claim,
// the downloader, the Whisper adapter over the Whisper package (generated
// random-weight models fetched from a loopback hub, run by the Core ML
// executor), the offline diarizer adapter over generated models, the
// library writer and the full-text index.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Pipeline/Pipeline.hpp"
#include "QuillaryCore/Pipeline/QueueWorker.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/Tools/Subprocess.hpp"
#include "QuillaryCore/Transcription/SusurrantTranscriber.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryParakeet/TidewaterAudioDiarizer.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"
#include "TidewaterAudio/Shared/Download/ModelHub.hpp"
#include "tests/HollowfenCore/Hub/LoopbackHub.hpp"
#include "tests/QuillaryCore/Instagram/InMemoryKeychainStore.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryCore/Transcription/SusurrantShortWindows.hpp"
#include "tests/Susurrant/Core/Pipeline/ModelFolder.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"

namespace {

using namespace quillary;
namespace fs = std::filesystem;

constexpr const char* kSpeech =
    "Welcome to the river show. Today we walk along the old mill and the stone bridge, "
    "and we talk about the boats that come home every summer evening.";

// The episode as a podcast would publish it: espeak-ng speech in AAC.
std::string episodeAudio(const fs::path& folder) {
    const fs::path spoken = folder / "spoken.wav";
    const fs::path m4a = folder / "episode.m4a";
    Subprocess run;
    const auto speech = run.run("/usr/bin/espeak-ng", {"-w", spoken.string(), kSpeech}, 60);
    EXPECT_EQ(speech.exitCode, 0) << speech.stderr;
    const auto encoded = run.run("/usr/bin/ffmpeg", {"-v", "error", "-i", spoken.string(), "-ac", "2", "-ar", "44100",
                                                     "-c:a", "aac", m4a.string()},
                                 120);
    EXPECT_EQ(encoded.exitCode, 0) << encoded.stderr;
    return testsupport::readFile(m4a);
}

std::string feed(const std::string& enclosure) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd">
<channel>
  <title>River Radio</title>
  <language>en-us</language>
  <item>
    <title>Boats and Bridges</title>
    <guid>river-1</guid>
    <pubDate>Tue, 01 Dec 2026 08:00:00 GMT</pubDate>
    <enclosure url=")" +
           enclosure + R"(" type="audio/mp4"/>
  </item>
</channel>
</rss>
)";
}

// Waits for the first event of one type; the bound only keeps a broken
// build from hanging.
class EventWaiter {
public:
    EventWaiter(EventBus& bus, std::string_view type)
        : bus_(bus), token_(bus.subscribeCallback(EventMatcher::all(), [this, type](const Event& event) {
              if (event.type != type) return;
              std::lock_guard guard(lock_);
              seen_ = true;
              arrived_.notify_all();
          })) {}
    ~EventWaiter() { bus_.unsubscribe(token_); }

    bool wait() {
        std::unique_lock guard(lock_);
        return arrived_.wait_for(guard, std::chrono::minutes(10), [this] { return seen_; });
    }

private:
    EventBus& bus_;
    SubscriptionToken token_;
    std::mutex lock_;
    std::condition_variable arrived_;
    bool seen_ = false;
};

class PodcastEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        Paths::setTestOverrideUserDataDir(home.path());
        offlinetests::copyModelSet(tidewater::OfflineDiarizerModels::repositoryFolder(
            tidewater::OfflineDiarizerModels::defaultModelsDirectory()));
        tidewater::ModelHub::setOfflineMode(true);
        LogStore::shared().clear();
    }
    void TearDown() override {
        tidewater::ModelHub::setOfflineMode(false);
        Paths::setTestOverrideUserDataDir(std::nullopt);
    }

    // The Whisper models of the package's own tests, under the variant
    // folder the package looks for in its model repository.
    void publishWhisperModels() {
        const fs::path& models = susurrant::testing::generatedWhisperFolder();
        for (const auto& file : fs::recursive_directory_iterator(models)) {
            if (!file.is_regular_file()) continue;
            hub.addFile("openai_whisper-tiny/" + fs::relative(file.path(), models).string(),
                        testsupport::readFile(file.path()));
        }
    }

    std::shared_ptr<SusurrantTranscriber> whisper() {
        return std::make_shared<SusurrantTranscriber>(
            SusurrantTranscriber::susurrantModelID("openai_whisper-tiny"),
            [endpoint = hub.endpoint()](susurrant::SusurrantConfig config, std::stop_token stop) {
                config.modelEndpoint = endpoint;
                quillary::testing::useShortWindows(config);
                auto engine = std::make_shared<susurrant::Susurrant>(config, hollowfen::testing::loopbackConnection());
                engine->startUp(config, std::move(stop));
                return engine;
            });
    }

    FeedIngestor ingestor() const {
        BinaryManagerOptions options;
        options.resourceDir.reset();
        options.systemDirs = {};
        const BinaryManager tools(home / "bin", {}, options);
        return FeedIngestor(50, YouTubeResolver(tools, {}, testsupport::loopbackSession()), Paths::watchlistURL(),
                            std::make_shared<InMemoryKeychainStore>(), FeedIngestor::defaultIgClientFactory(),
                            testsupport::loopbackSession());
    }

    testsupport::TempDir home;
    testsupport::LoopbackServer server;
    // The package's own model repository, on 127.0.0.1.
    hollowfen::testing::LoopbackHub hub{susurrant::SusurrantConfig::defaultModelRepo};
};

TEST_F(PodcastEndToEndTest, AFollowedEpisodeIsPolledClaimedDownloadedTranscribedDiarizedAndFiled) {
    const std::string audio = episodeAudio(home.path());
    server.server().Get("/feed.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(feed(server.url("/episode.m4a")), "application/rss+xml");
    });
    server.server().Get("/episode.m4a", [audio](const httplib::Request&, httplib::Response& response) {
        response.set_content(audio, "audio/mp4");
    });
    server.start();
    publishWhisperModels();

    Show show;
    show.slug = "river-radio";
    show.title = "River Radio";
    show.rss = server.url("/feed.xml");
    show.source = "podcast";
    Watchlist{{show}}.saveAtomic(Paths::watchlistURL(), true);

    StateStore store(home / "state.sqlite", true);
    const PollResult polled = ingestor().poll(show, store, EpisodeStatus::pending, false);
    ASSERT_EQ(polled.episodes.size(), 1u);

    const fs::path library = home / "Transcripts";
    auto writer = std::make_shared<MarkdownLibraryWriter>(library, Sidecars{.srt = true}, std::vector<fs::path>{});
    auto downloader =
        std::make_shared<URLSessionDownloader>(home / "media", testsupport::loopbackSession(), YouTubeAudioHook{});
    EventBus bus;
    EventWaiter finished(bus, EventType::runFinished);
    Pipeline pipeline(store, downloader, whisper(), nullptr, writer, &bus,
                      ForceTranscribeStore(std::make_shared<platform::userdefaults::UserDefaults>(home / "defaults.json")),
                      std::make_shared<parakeet::TidewaterAudioDiarizer>());
    QueueWorker worker(store, pipeline, "oldest_first", 1, TaskQoS::utility, bus);
    worker.start();
    ASSERT_TRUE(finished.wait());

    const auto episode = store.episodes().episode("river-1");
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->statusText, "done") << episode->errorText.value_or("");
    EXPECT_EQ(episode->transcriptOrigin, TranscriptOrigin::whisper("tiny", false).storageString());
    ASSERT_TRUE(episode->transcriptPath);
    const fs::path markdown = *episode->transcriptPath;
    EXPECT_TRUE(markdown.string().starts_with(library.string())) << markdown;
    const std::string document = testsupport::readFile(markdown);
    EXPECT_NE(document.find("title: \"Boats and Bridges\""), std::string::npos) << document;
    EXPECT_TRUE(fs::exists(fs::path(markdown).replace_extension(".srt")));
    // The random-weight model's words, whatever they are, under the
    // diarizer's speakers.
    const std::string srt = testsupport::readFile(fs::path(markdown).replace_extension(".srt"));
    EXPECT_NE(srt.find(" --> "), std::string::npos) << srt;
    EXPECT_NE(document.find("**Sprecher 1**"), std::string::npos) << document;
    EXPECT_TRUE(fs::exists(fs::path(markdown).replace_extension(".speakers.json")));

    EXPECT_FALSE(store.searchIndex().searchTranscripts("Bridges", 5).empty());

    bool diarized = false;
    for (const LogLine& line : LogStore::shared().snapshot()) {
        if (line.component == "Diarize" && line.message == "Diarization applied") diarized = true;
        if (line.component == "Diarize" && line.level == LogLevel::error) ADD_FAILURE() << line.formatted();
    }
    EXPECT_TRUE(diarized);
    // The model came from the hub, once.
    EXPECT_GT(hub.requestCount(), 0u);
}

}  // namespace
