// The daily check as the application runs it: a real library file, a feed
// and its media on a loopback server, the real poller and queue worker with
// a stand-in engine, and the real monotonic timer armed 100 ms ahead.
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "QuillaryCore/Automation/AutomationStatusReporter.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Instagram/KeychainStore.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Pipeline/QueueWorker.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "QuillaryPro/Automation/MonotonicTimer.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryPro/Automation/RunnerTwins.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/ScopedTimeZone.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::pro {
namespace {

namespace fs = std::filesystem;
using namespace runnertest;

constexpr const char* kSlug = "loopback-radio";

class NoKeychain : public KeychainStore {
public:
    void set(const SecretBytes&, const std::string&) override {}
    std::optional<SecretBytes> get(const std::string&) override { return std::nullopt; }
    void remove(const std::string&) override {}
};

class EchoTranscriber : public Transcriber {
public:
    TranscriptionResult transcribe(const fs::path& audioURL, const std::optional<std::string>&,
                                   std::stop_token) override {
        if (!fs::exists(audioURL)) throw std::runtime_error("no audio at " + audioURL.string());
        return TranscriptionResult{
            "Welcome to the show. Today we talk about rivers.",
            {TranscriptionSegment{0, 2, "Welcome to the show.", 0.05, -0.2, std::nullopt},
             TranscriptionSegment{2, 5, "Today we talk about rivers.", 0.05, -0.2, std::nullopt}},
            "en",
            TranscriptOrigin::asr("parakeet", "tdt-0.6b-v3", false)};
    }
};

class NoOCR : public ImageOCRProcessor {
public:
    std::string process(const Episode&, const fs::path&, std::stop_token) const override { return {}; }
};

// Ends one drain of the worker: "run.finished" on the bus, or a stop.
class RunFinished {
public:
    explicit RunFinished(EventBus& bus)
        : bus_(bus), token_(bus.subscribeCallback(EventMatcher::exact("run.finished"), [this](const Event&) {
              {
                  std::lock_guard guard(lock_);
                  ++finished_;
              }
              arrived_.notify_all();
          })) {}
    ~RunFinished() { bus_.unsubscribe(token_); }
    int count() {
        std::lock_guard guard(lock_);
        return finished_;
    }
    void waitBeyond(int seen, std::stop_token stop) {
        std::unique_lock guard(lock_);
        arrived_.wait(guard, stop, [this, seen] { return finished_ > seen; });
    }

private:
    EventBus& bus_;
    SubscriptionToken token_;
    std::mutex lock_;
    std::condition_variable_any arrived_;
    int finished_ = 0;
};

class DailyCheckEndToEndTest : public ::testing::Test {
protected:
    DailyCheckEndToEndTest() {
        Paths::setTestOverrideUserDataDir(home.path());
        server.server().Get("/feed.xml", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(feed(), "application/rss+xml");
        });
        server.server().Get("/ep-1.mp3", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(4096, '\x55'), "audio/mpeg");
        });
        server.start();
        show.slug = kSlug;
        show.title = "Loopback Radio";
        show.rss = server.url("/feed.xml");
        show.source = "podcast";
        settings.dailyCheckTime = "09:00";
        settings.batteryPolicy = "normal";
    }
    ~DailyCheckEndToEndTest() override { Paths::setTestOverrideUserDataDir(std::nullopt); }

    std::string feed() const {
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Loopback Radio</title>
<item><title>Rivers</title><guid>ep-1</guid><pubDate>Mon, 04 Mar 2024 12:30:00 GMT</pubDate>
<enclosure url=")" + server.url("/ep-1.mp3") + R"(" type="audio/mpeg"/></item>
</channel></rss>)";
    }

    AutomationRunner::Operation poll() {
        return [this](std::stop_token stop) {
            const FeedIngestor ingestor(
                50, YouTubeResolver(BinaryManager(home / "bin"), {}, testsupport::offlineLoopbackSession()),
                std::nullopt, std::make_shared<NoKeychain>(), FeedIngestor::defaultIgClientFactory(),
                testsupport::loopbackSession(),
                MediaURLResolver(BinaryManager(home / "bin"), {}, testsupport::offlineNamesPolicy()));
            try {
                ingestor.poll(show, store, AutoDownloadStore::ingestStatus(autoDownload.isEnabled(show.slug)), false,
                              stop);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "poll: " << error.what();
            }
        };
    }
    // Starts the worker for the auto-download shows and waits for its run.
    AutomationRunner::Operation drain() {
        return [this](std::stop_token stop) {
            const std::vector<std::string> slugs = autoDownload.enabledSlugs({show.slug});
            if (slugs.empty()) return;
            Pipeline pipeline(store,
                              std::make_shared<URLSessionDownloader>(home / "media", testsupport::loopbackSession(),
                                                                     YouTubeAudioHook{}),
                              std::make_shared<EchoTranscriber>(), std::make_shared<NoOCR>(),
                              std::make_shared<MarkdownLibraryWriter>(home / "out", Sidecars{}, std::vector<fs::path>{}),
                              &bus, ForceTranscribeStore(std::make_shared<platform::userdefaults::UserDefaults>(
                                        home / "defaults.json")));
            const int seen = finished.count();
            QueueWorker worker(store, std::move(pipeline), "oldest_first", 1, TaskQoS::utility, bus, slugs);
            worker.start();
            finished.waitBeyond(seen, stop);
        };
    }
    AutomationRunner::Environment environment(std::function<bool()> lowPower) {
        return {[this] { return clock.now(); },
                [](std::function<void()> onFire) {
                    return std::make_unique<MonotonicTimer>(std::move(onFire), std::chrono::nanoseconds(0));
                },
                [this](WakeSignal::Handler onWake) { return twin.makeWakeSignal(std::move(onWake)); },
                std::move(lowPower),
                [] { return PowerState::mains; },
                autoDownload};
    }
    std::unique_ptr<AutomationRunner> runner(std::function<bool()> lowPower = [] { return false; }) {
        return std::make_unique<AutomationRunner>(
            store, settings, bus, poll(), drain(), [](const std::string&, TimePoint) { return 0.1; },
            environment(std::move(lowPower)));
    }
    // Waits for the timer's job: the line the fire logs once it re-armed.
    static void waitForArmed(const testsupport::LogLines& lines, std::size_t count) {
        while (lines.with("Automation", "AutomationRunner: scheduler armed").size() < count) std::this_thread::yield();
    }

    testsupport::ScopedTimeZone zone{"UTC"};
    testsupport::TempDir home;
    testsupport::LoopbackServer server;
    StateStore store{home / "state.sqlite", true};
    AutoDownloadStore autoDownload{home / "defaults.json"};
    EventBus bus;
    RunFinished finished{bus};
    Show show;
    Settings settings;
    ManualClock clock{at("2024-05-02T08:00:00Z")};
    SystemTwin twin;
};

TEST_F(DailyCheckEndToEndTest, TheTimerPollsClaimsTranscribesAndFilesAnAutoDownloadShow) {
    autoDownload.setEnabled(true, kSlug);
    settings.catchUpMissed = false;  // the slot is the timer's alone
    clock.set(at("2024-05-02T09:00:05Z"));
    const testsupport::LogLines lines;
    auto daemon = runner();
    daemon->start();  // the timer is armed 100 ms ahead
    waitForArmed(lines, 2);  // the fire ran its job and armed the next one
    daemon->waitForTasks();

    const std::optional<Episode> episode = store.episodes().episode("ep-1");
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->status(), EpisodeStatus::done);
    ASSERT_TRUE(episode->transcriptPath);
    EXPECT_TRUE(fs::exists(*episode->transcriptPath));
    EXPECT_EQ(fs::path(*episode->transcriptPath).extension(), ".md");
    EXPECT_EQ(store.meta().metaValue("last_successful_check"), "2024-05-02T09:00:05Z");
    const AutomationStatus status = AutomationStatusReporter(store).read();
    EXPECT_EQ(status, AutomationStatus::make("2024-05-02T09:00:05Z", "2024-05-03T09:00:00Z", 1, 1, 0,
                                             AutomationSkipReason::ok));
    // Whole seconds with a zone, as the settings card reads them.
    EXPECT_TRUE(TimeText::parse(*status.lastRunAt, TimeText::Accept::zonedWholeSeconds));
    EXPECT_EQ(lines.with("Automation", "AutomationRunner: timer fire — running daily job").size(), 1u);
}

TEST_F(DailyCheckEndToEndTest, LowPowerWritesItsReasonAndStillPolls) {
    autoDownload.setEnabled(true, kSlug);
    clock.set(at("2024-05-02T09:30:00Z"));
    auto daemon = runner([] { return true; });
    daemon->start();  // after the slot: the launch catch-up

    const std::optional<Episode> episode = store.episodes().episode("ep-1");
    ASSERT_TRUE(episode);  // polled
    EXPECT_EQ(episode->status(), EpisodeStatus::pending);  // not drained
    EXPECT_EQ(AutomationStatusReporter(store).read().lastSkipReasons,
              std::vector<AutomationSkipReason>{AutomationSkipReason::lowPowerMode});
    EXPECT_EQ(store.meta().metaValue("last_successful_check"), std::nullopt);
}

TEST_F(DailyCheckEndToEndTest, AWakeAfterAMissedSlotRunsTheJobOnceAndTheLateTimerOnlyReArms) {
    autoDownload.setEnabled(true, kSlug);
    settings.catchUpMissed = false;
    settings.dailyCheckTime = "09:00";
    clock.set(at("2024-05-02T10:00:00Z"));
    const testsupport::LogLines lines;
    // The timer stands for one armed last night that fires late, after the wake.
    auto daemon = std::make_unique<AutomationRunner>(
        store, settings, bus, poll(), drain(), [](const std::string&, TimePoint) { return 3600.0; },
        AutomationRunner::Environment{[this] { return clock.now(); },
                                      [this](std::function<void()> onFire) { return twin.makeTimer(std::move(onFire)); },
                                      [this](WakeSignal::Handler onWake) { return twin.makeWakeSignal(std::move(onWake)); },
                                      [] { return false; }, [] { return PowerState::mains; }, autoDownload});
    daemon->start();
    EXPECT_EQ(store.episodes().episode("ep-1"), std::nullopt);  // catch-up off: nothing yet

    twin.wake();
    daemon->waitForTasks();
    twin.fireTimer();
    daemon->waitForTasks();

    EXPECT_EQ(store.episodes().episode("ep-1")->status(), EpisodeStatus::done);
    EXPECT_EQ(lines.with("Automation", "AutomationRunner: daily job").size(), 1u);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(lines.with("Automation",
                         "AutomationRunner: timer fire — slot already handled (wake catch-up ran first), skipping")
                  .size(),
              1u);
    EXPECT_EQ(twin.scheduledDelays(), (std::vector<double>{3600.0, 3600.0}));
}

}  // namespace
}  // namespace quillary::pro
