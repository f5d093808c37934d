#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryUI/Background/BackgroundModeController.hpp"
#include "QuillaryUI/Navigation/ShellChangeHandlers.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

using Lines = std::vector<std::string>;

struct Harness {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    AppModeController appMode{defaults, [] { return 0.0; }};
    MockLoginItemService* loginItem = nullptr;
    std::unique_ptr<BackgroundModeController> background = [this] {
        auto service = std::make_unique<MockLoginItemService>();
        loginItem = service.get();
        return std::make_unique<BackgroundModeController>(std::move(service));
    }();
    Lines calls;
    ShellChangeHandlers handlers{services()};

    ShellChangeHandlers::Services services() {
        ShellChangeHandlers::Services s;
        s.backgroundMode = background.get();
        s.syncMenuBarItem = [this](bool on) { calls.push_back(on ? "menuBar on" : "menuBar off"); };
        s.restartAutomationDaemon = [this] { calls.push_back("restartDaemon"); };
        s.stopAutomationModule = [this] { calls.push_back("stopDaemon"); };
        s.applyQueueMode = [this](bool power, std::int64_t concurrency) {
            calls.push_back(std::string(power ? "power " : "background ") + std::to_string(concurrency));
        };
        s.appMode = &appMode;
        return s;
    }
};

Settings firstRunDone() {
    Settings settings;
    settings.hasCompletedFirstRun = true;
    return settings;
}

TEST(ShellChangeHandlersTest, EachSettingChangeRestartsWhatDependsOnIt) {
    struct Case {
        const char* label;
        std::function<void(Settings&)> change;
        Lines calls;
    };
    const std::vector<Case> cases{
        {"run in background", [](Settings& s) { s.runInBackground = !s.runInBackground; }, {"menuBar on"}},
        {"only the dock icon", [](Settings& s) { s.hideDockIconInBackground = !s.hideDockIconInBackground; },
         {"menuBar off"}},
        {"daily check time", [](Settings& s) { s.dailyCheckTime = "23:59"; }, {"restartDaemon"}},
        {"daily check switch", [](Settings& s) { s.dailyCheckEnabled = !s.dailyCheckEnabled; }, {"restartDaemon"}},
        {"something else", [](Settings& s) { s.transcribeConcurrency += 1; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        Settings before = firstRunDone();
        before.runInBackground = false;
        Settings after = before;
        c.change(after);
        h.handlers.settingsChanged(before, after);
        EXPECT_EQ(h.calls, c.calls);
    }
}

TEST(ShellChangeHandlersTest, TurningTheDailyCheckOffAndOnRestartsTwice) {
    Harness h;
    Settings on = firstRunDone();
    on.dailyCheckEnabled = true;
    Settings off = on;
    off.dailyCheckEnabled = false;
    h.handlers.settingsChanged(on, off);
    h.handlers.settingsChanged(off, on);
    EXPECT_EQ(h.calls, (Lines{"restartDaemon", "restartDaemon"}));
}

TEST(ShellChangeHandlersTest, BackgroundModeWaitsForTheFirstRun) {
    Harness h;
    Settings settings;
    settings.hasCompletedFirstRun = false;
    settings.runInBackground = true;
    h.handlers.applyBackgroundMode(settings);
    EXPECT_TRUE(h.calls.empty());
    EXPECT_EQ(h.loginItem->registerCount, 0);
    settings.hasCompletedFirstRun = true;
    h.handlers.applyBackgroundMode(settings);
    EXPECT_EQ(h.loginItem->registerCount, 1);
    EXPECT_EQ(h.calls, Lines{"menuBar on"});
}

TEST(ShellChangeHandlersTest, TheModeSetsTheQueueSpeedAndAStoppedQueueRevertsAPowerRun) {
    Harness h;
    Settings settings;
    settings.transcribeConcurrency = 3;
    h.handlers.modeChanged(AppMode::power, settings);
    EXPECT_EQ(h.calls, Lines{"power 3"});
    for (QueueRunState state : {QueueRunState::running, QueueRunState::pausing, QueueRunState::paused}) {
        h.appMode.setMode(AppMode::power);
        h.handlers.runStateChanged(state);
        EXPECT_EQ(h.appMode.mode(), AppMode::power);
    }
    h.appMode.setPowerRevertAfterQueue(false);
    h.handlers.runStateChanged(QueueRunState::stopped);
    EXPECT_EQ(h.appMode.mode(), AppMode::power);
    h.appMode.setPowerRevertAfterQueue(true);
    h.handlers.runStateChanged(QueueRunState::stopped);
    EXPECT_EQ(h.appMode.mode(), AppMode::background);
}

TEST(ShellChangeHandlersTest, ClosingTheWindowStopsTheDaemonUnlessItRunsInTheBackground) {
    Harness h;
    Settings settings;
    settings.runInBackground = true;
    h.handlers.windowDisappeared(settings);
    EXPECT_TRUE(h.calls.empty());
    settings.runInBackground = false;
    h.handlers.windowDisappeared(settings);
    EXPECT_EQ(h.calls, Lines{"stopDaemon"});
}

}  // namespace
}  // namespace quillary::ui
