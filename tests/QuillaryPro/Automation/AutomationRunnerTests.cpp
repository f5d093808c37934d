#include "QuillaryPro/Automation/AutomationRunner.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Automation/AutomationStatusReporter.hpp"
#include "QuillaryCore/Events/EventBus.hpp"
#include "tests/QuillaryPro/Automation/RunnerTwins.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/ScopedTimeZone.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::pro {
namespace {

using namespace runnertest;
using Reason = AutomationSkipReason;
using testsupport::LogLines;

class AutomationRunnerTest : public ::testing::Test {
protected:
    AutomationRunnerTest() : store(home / "state.sqlite", true), autoDownload(home / "defaults.json") {
        settings.dailyCheckTime = "09:00";
    }

    AutomationRunner::Environment environment() {
        return {[this] { return clock.now(); },
                [this](std::function<void()> onFire) { return twin.makeTimer(std::move(onFire)); },
                [this](WakeSignal::Handler onWake) { return twin.makeWakeSignal(std::move(onWake)); },
                [this] { return lowPower.load(); },
                [this] { return power.load(); },
                autoDownload};
    }
    AutomationRunner& makeRunner() {
        runner = std::make_unique<AutomationRunner>(
            store, settings, bus, [this](std::stop_token) { ++polls; },
            [this](std::stop_token stop) {
                ++drains;
                if (drainBehaviour) drainBehaviour(stop);
            },
            [](const std::string&, TimePoint) { return 42.5; }, environment());
        return *runner;
    }
    void followAutoDownloadShow() {
        store.episodes().upsertEpisodeFromFeed("daily", "ep-1", "Episode", "2024-05-01", "https://cdn.example/1.mp3", 60,
                                               EpisodeStatus::pending);
        autoDownload.setEnabled(true, "daily");
    }
    std::optional<std::string> lastCheck() { return store.meta().metaValue("last_successful_check"); }
    AutomationStatus status() { return AutomationStatusReporter(store).read(); }
    std::size_t jobs(const LogLines& lines) { return lines.with("Automation", "AutomationRunner: daily job").size(); }

    testsupport::ScopedTimeZone zone{"UTC"};
    testsupport::TempDir home;
    StateStore store;
    AutoDownloadStore autoDownload;
    EventBus bus;
    Settings settings;
    ManualClock clock{at("2024-05-02T10:00:00Z")};
    SystemTwin twin;
    std::atomic<bool> lowPower{false};
    std::atomic<PowerState> power{PowerState::mains};
    std::atomic<int> polls{0};
    std::atomic<int> drains{0};
    std::function<void(std::stop_token)> drainBehaviour;
    std::unique_ptr<AutomationRunner> runner;
};

TEST_F(AutomationRunnerTest, FirstStartAfterTheSlotRunsTheJobThenArmsForTomorrow) {
    followAutoDownloadShow();
    const LogLines lines;
    makeRunner().start();

    EXPECT_EQ(polls, 1);
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(lastCheck(), "2024-05-02T10:00:00Z");
    EXPECT_EQ(status(), AutomationStatus::make("2024-05-02T10:00:00Z", "2024-05-03T09:00:00Z", 0, 0, 0, Reason::ok));
    EXPECT_EQ(twin.scheduledDelays(), std::vector<double>{42.5});
    const auto armed = lines.with("Automation", "AutomationRunner: scheduler armed");
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(LogLines::value(armed[0], "nextFireInSec"), "42");
    EXPECT_EQ(LogLines::value(armed[0], "dailyTime"), "09:00");
    EXPECT_EQ(lines.with("Automation", "AutomationRunner: catch-up firing daily job immediately").size(), 1u);
}

TEST_F(AutomationRunnerTest, StartBeforeTheSlotWaitsForTheTimer) {
    followAutoDownloadShow();
    clock.set(at("2024-05-02T08:00:00Z"));
    const LogLines lines;
    makeRunner().start();
    EXPECT_EQ(polls, 0);

    clock.set(at("2024-05-02T09:00:10Z"));
    twin.fireTimer();
    runner->waitForTasks();
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(lastCheck(), "2024-05-02T09:00:10Z");
    EXPECT_EQ(lines.with("Automation", "AutomationRunner: timer fire — running daily job").size(), 1u);
    EXPECT_EQ(twin.scheduledDelays().size(), 2u);  // re-armed for tomorrow
}

TEST_F(AutomationRunnerTest, WithCatchUpOffAMissedSlotWaitsForAWake) {
    followAutoDownloadShow();
    settings.catchUpMissed = false;
    makeRunner().start();
    EXPECT_EQ(polls, 0);
    ASSERT_TRUE(twin.hasWakeListener());

    twin.wake();
    runner->waitForTasks();
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(lastCheck(), "2024-05-02T10:00:00Z");
    EXPECT_EQ(twin.scheduledDelays().size(), 1u);  // a wake does not re-arm
}

TEST_F(AutomationRunnerTest, AWakeBeforeTheSlotOrAfterTodaysJobDoesNothing) {
    clock.set(at("2024-05-02T08:00:00Z"));
    makeRunner().start();
    const LogLines lines;
    twin.wake();
    runner->waitForTasks();
    clock.set(at("2024-05-02T11:00:00Z"));
    store.meta().setMeta("last_successful_check", "2024-05-02T09:00:30Z");
    twin.wake();
    runner->waitForTasks();
    EXPECT_EQ(polls, 0);
    EXPECT_TRUE(lines.with("Automation", "AutomationRunner: wake catch-up firing").empty());
}

TEST_F(AutomationRunnerTest, ALateTimerAfterTheWakeCatchUpOnlyReArms) {
    followAutoDownloadShow();
    settings.catchUpMissed = false;
    store.meta().setMeta("last_successful_check", "2024-05-01T09:00:05Z");
    makeRunner().start();
    const LogLines lines;

    twin.wake();  // the machine slept through 09:00
    runner->waitForTasks();
    twin.fireTimer();  // the monotonic timer, late after the sleep
    runner->waitForTasks();

    EXPECT_EQ(polls, 1);
    EXPECT_EQ(jobs(lines), 1u);
    EXPECT_EQ(
        lines.with("Automation", "AutomationRunner: timer fire — slot already handled (wake catch-up ran first), skipping")
            .size(),
        1u);
    EXPECT_EQ(twin.scheduledDelays().size(), 2u);
}

TEST_F(AutomationRunnerTest, LowPowerHoldsTheDrainBackButNotThePoll) {
    followAutoDownloadShow();
    lowPower = true;
    power = PowerState::battery;
    const LogLines lines;
    makeRunner().start();

    EXPECT_EQ(polls, 1);
    EXPECT_EQ(drains, 0);
    EXPECT_EQ(lastCheck(), std::nullopt);
    EXPECT_EQ(status(), AutomationStatus::make("2024-05-02T10:00:00Z", "2024-05-03T09:00:00Z", 0, 0, 0,
                                               Reason::lowPowerMode, std::vector{Reason::lowPowerMode, Reason::onBattery}));
    const auto skipped = lines.with("Automation", "AutomationRunner: drain skipped");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(LogLines::value(skipped[0], "reason"), "lowPowerMode");
    EXPECT_EQ(LogLines::value(skipped[0], "reasons"), "lowPowerMode,onBattery");
    EXPECT_EQ(twin.scheduledDelays().size(), 1u);

    twin.wake();  // still missed: a skipped job records no check
    runner->waitForTasks();
    EXPECT_EQ(polls, 2);
}

TEST_F(AutomationRunnerTest, OnBatteryOnlyThePolicyNormalLetsTheDrainRun) {
    followAutoDownloadShow();
    power = PowerState::battery;
    const std::vector<std::pair<std::string, bool>> cases{
        {"normal", true}, {"finish_then_pause", false}, {"mains_only", false}, {"whenever", false}};
    for (const auto& [policy, drained] : cases) {
        settings.batteryPolicy = policy;
        store.meta().setMeta("last_successful_check", "2024-05-01T09:00:00Z");
        drains = 0;
        makeRunner().start();
        EXPECT_EQ(drains, drained ? 1 : 0) << policy;
        EXPECT_EQ(status().lastSkipReason, drained ? Reason::ok : Reason::onBattery) << policy;
        runner.reset();
    }
}

TEST_F(AutomationRunnerTest, SkipReasonsAsTheScheduleOrdersThem) {
    settings.dailyCheckEnabled = false;
    settings.processingWindowsEnabled = true;
    settings.processingWindows = {"22:00-06:00"};
    makeRunner().start();
    EXPECT_EQ(status().lastSkipReasons,
              (std::vector{Reason::dailyCheckDisabled, Reason::outsideProcessingWindow, Reason::noAutoDownloadShows}));
    EXPECT_EQ(polls, 1);
}

TEST_F(AutomationRunnerTest, TheStatusCountsTheGrowthOfDoneAndFailed) {
    followAutoDownloadShow();
    for (int i = 0; i < 3; ++i) {
        store.episodes().upsertEpisodeFromFeed("daily", "old-" + std::to_string(i), "Old", "2024-04-01",
                                               "https://cdn.example/o.mp3", 60, EpisodeStatus::done);
    }
    drainBehaviour = [this](std::stop_token) {
        store.episodes().upsertEpisodeFromFeed("daily", "new-done", "New", "2024-05-02", "https://cdn.example/n.mp3", 60,
                                               EpisodeStatus::done);
        store.episodes().upsertEpisodeFromFeed("daily", "new-failed", "New", "2024-05-02", "https://cdn.example/f.mp3",
                                               60, EpisodeStatus::failed);
    };
    makeRunner().start();
    EXPECT_EQ(status(), AutomationStatus::make("2024-05-02T10:00:00Z", "2024-05-03T09:00:00Z", 2, 1, 1, Reason::ok));

    // Fewer done episodes after the drain count as none, not as a negative number.
    store.meta().setMeta("last_successful_check", "2024-05-01T09:00:00Z");
    drainBehaviour = [this](std::stop_token) {
        for (int i = 0; i < 3; ++i) store.episodes().setStatus("old-" + std::to_string(i), EpisodeStatus::pending);
    };
    twin.wake();
    runner->waitForTasks();
    EXPECT_EQ(status().done, 0);
    EXPECT_EQ(status().processed, 0);
}

TEST_F(AutomationRunnerTest, AJobAskedForWhileOneRunsJoinsIt) {
    followAutoDownloadShow();
    clock.set(at("2024-05-02T08:00:00Z"));
    Gate gate;
    drainBehaviour = [&gate](std::stop_token stop) { gate.pass(stop); };
    makeRunner().start();
    clock.set(at("2024-05-02T09:30:00Z"));
    const LogLines lines;

    twin.fireTimer();
    gate.waitUntilHeld();
    twin.wake();  // joins the job waiting for its drain
    {
        // The joiner has logged before it waits.
        while (lines.with("Automation", "AutomationRunner: daily job already running — joining it").empty()) {
            std::this_thread::yield();
        }
    }
    gate.open();
    runner->waitForTasks();

    EXPECT_EQ(polls, 1);
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(jobs(lines), 1u);
}

TEST_F(AutomationRunnerTest, AnUnreadableDailyTimeArmsNoTimerAndWarnsOnce) {
    settings.dailyCheckTime = "nine o'clock";
    const LogLines lines;
    makeRunner().start();
    runner->stop();
    runner->start();
    EXPECT_TRUE(twin.scheduledDelays().empty());
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(lines.with("Automation", "AutomationRunner: daily check time unreadable — no timer armed").size(), 1u);
}

TEST_F(AutomationRunnerTest, StartAndStopEachPublishOnce) {
    clock.set(at("2024-05-02T08:00:00Z"));
    std::vector<std::string> types;
    std::mutex typesLock;
    const SubscriptionToken token = bus.subscribeCallback(EventMatcher::prefix("automation."), [&](const Event& event) {
        std::lock_guard guard(typesLock);
        types.push_back(event.type);
    });
    makeRunner().start();
    runner->start();
    EXPECT_TRUE(runner->isStarted());
    runner->stop();
    runner->stop();
    EXPECT_FALSE(runner->isStarted());
    EXPECT_FALSE(twin.hasWakeListener());
    bus.unsubscribe(token);
    EXPECT_EQ(types, (std::vector<std::string>{"automation.started", "automation.stopped"}));
}

// The watch folder runs with the runner, and only when the settings turn it on.
TEST_F(AutomationRunnerTest, TheWatchFolderRunsWhileTheRunnerDoesWhenItIsOn) {
    clock.set(at("2024-05-02T08:00:00Z"));
    const std::filesystem::path folder = home / "watched";
    std::filesystem::create_directories(folder);
    settings.watchFolderRoot = folder.string();
    for (const bool on : {false, true}) {
        settings.watchFolderEnabled = on;
        LogLines lines;
        makeRunner().start();
        EXPECT_EQ(lines.with("Automation", "AutomationRunner: folder watcher started").size(), on ? 1u : 0u);
        runner->stop();
        runner.reset();
    }
}

TEST_F(AutomationRunnerTest, StopCancelsAJobWaitingForItsDrainAndRecordsNothing) {
    followAutoDownloadShow();
    clock.set(at("2024-05-02T08:00:00Z"));
    Gate gate;
    drainBehaviour = [&gate](std::stop_token stop) { gate.pass(stop); };
    makeRunner().start();
    clock.set(at("2024-05-02T09:30:00Z"));
    twin.fireTimer();
    gate.waitUntilHeld();
    runner->stop();  // the drain's wait ends through its stop token
    EXPECT_EQ(lastCheck(), std::nullopt);
    EXPECT_EQ(status(), AutomationStatus{});
}

}  // namespace
}  // namespace quillary::pro
