#include <deque>

#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "Quillary/Updates/QuillaryUpdaterDriver.hpp"
#include "Quillary/Updates/UpdaterStart.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"
#include "QuillaryUI/Updates/UpdatePolicy.hpp"
#include "QuillaryUI/Updates/UpdateQuiesceCoordinator.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace std::chrono_literals;
using quillary::QueueRunState;
using quillary::app::QuillaryUpdaterDriver;
using quillary::ui::UpdatePolicy::Decision;
using quillary::ui::UpdateRouter::Outcome;
using Choice = QuillaryUpdaterDriver::Choice;

namespace {

const auto now = std::chrono::system_clock::time_point{} + 1000h;

class FakePresenter : public quillary::ui::UpdatePopupPresenting {
public:
    int shown = 0;
    int dismissed = 0;
    std::vector<std::string> highlights;
    std::function<void()> install, remindLater, skip;
    void presentAvailable(const std::string&, const std::vector<std::string>& items, std::function<void()> onInstall,
                          std::function<void()> onRemindLater, std::function<void()> onSkip) override {
        ++shown;
        highlights = items;
        install = std::move(onInstall);
        remindLater = std::move(onRemindLater);
        skip = std::move(onSkip);
    }
    void dismiss() override { ++dismissed; }
};

quillary::ui::UpdatePolicy::Inputs inputs(bool autoInstall, std::optional<std::string> skipped = {},
                                          std::optional<std::chrono::system_clock::time_point> remind = {}) {
    return {autoInstall, "1.4.0", std::move(skipped), remind, now};
}

TEST(UpdatePolicyTest, RulesApplyInOrder) {
    using quillary::ui::UpdatePolicy::decide;
    EXPECT_EQ(decide(inputs(true, "1.4.0", now + 1h)), Decision::silentInstall);
    EXPECT_EQ(decide(inputs(false, "1.4.0")), Decision::suppress);
    EXPECT_EQ(decide(inputs(false, "1.4.0.1")), Decision::showAvailablePopup);
    EXPECT_EQ(decide(inputs(false, "1.3.9")), Decision::showAvailablePopup);
    EXPECT_EQ(decide(inputs(false, {}, now + 1s)), Decision::suppress);
    EXPECT_EQ(decide(inputs(false, {}, now - 1s)), Decision::showAvailablePopup);
    EXPECT_EQ(decide(inputs(false, {}, now)), Decision::showAvailablePopup);
}

TEST(UpdateRouterTest, UserStartedChecksAlwaysShowThePopup) {
    FakePresenter presenter;
    auto none = [] {};
    using quillary::ui::UpdateRouter::route;
    EXPECT_EQ(route(false, inputs(true, "1.4.0", now + 1h), {}, presenter, none, none, none), Outcome::install);
    EXPECT_EQ(route(false, inputs(false, "1.4.0"), {}, presenter, none, none, none), Outcome::suppress);
    EXPECT_EQ(presenter.shown, 0);
    EXPECT_EQ(route(true, inputs(true, "1.4.0", now + 1h), {}, presenter, none, none, none), Outcome::presentedPopup);
    EXPECT_EQ(route(false, inputs(false), {}, presenter, none, none, none), Outcome::presentedPopup);
    EXPECT_EQ(presenter.shown, 2);
}

class FakeQueue : public quillary::ui::QueueQuiescing {
public:
    std::deque<QueueRunState> states;
    QueueRunState last = QueueRunState::stopped;
    int pauses = 0;
    QueueRunState runState() const override {
        auto& self = const_cast<FakeQueue&>(*this);
        if (!self.states.empty()) {
            self.last = self.states.front();
            self.states.pop_front();
        }
        return last;
    }
    void pause() override { ++pauses; }
};

struct Quiesce {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    std::chrono::system_clock::time_point clock{};
    int sleeps = 0;
    bool done = false;

    void run(FakeQueue& queue, std::chrono::seconds backstop) {
        std::deque<std::function<void()>> due;
        quillary::ui::UpdateQuiesceCoordinator::run(
            queue, quillary::ui::UpdateResumeMarker(defaults), 1000ms, backstop, [this] { return clock; },
            [&](std::chrono::milliseconds delay, std::function<void()> task) {
                ++sleeps;
                due.push_back([this, delay, task] {
                    clock += delay;
                    task();
                });
            },
            [this] { done = true; });
        while (!due.empty()) {
            auto next = due.front();
            due.pop_front();
            next();
        }
    }
};

TEST(UpdateQuiesceTest, IdleQueueProceedsAtOnceWithoutAMarker) {
    for (QueueRunState state : {QueueRunState::stopped, QueueRunState::paused}) {
        Quiesce q;
        FakeQueue queue;
        queue.last = state;
        q.run(queue, 600s);
        EXPECT_TRUE(q.done);
        EXPECT_EQ(queue.pauses, 0);
        EXPECT_FALSE(quillary::ui::UpdateResumeMarker(q.defaults).isSet());
    }
}

TEST(UpdateQuiesceTest, RunningQueueIsMarkedPausedAndAwaited) {
    Quiesce q;
    FakeQueue queue;
    queue.states = {QueueRunState::running, QueueRunState::running, QueueRunState::running, QueueRunState::running,
                    QueueRunState::paused};
    q.run(queue, 600s);
    EXPECT_TRUE(q.done);
    EXPECT_EQ(queue.pauses, 1);
    EXPECT_EQ(q.sleeps, 3);
    EXPECT_TRUE(quillary::ui::UpdateResumeMarker(q.defaults).isSet());
    EXPECT_EQ(quillary::ui::testing::loggedLines("Update").back(),
              "Update: pre-relaunch quiesce settled — relaunch proceeding runState=paused");
}

TEST(UpdateQuiesceTest, BackstopEndsTheWaitAndKeepsTheMarker) {
    Quiesce q;
    FakeQueue queue;
    queue.last = QueueRunState::pausing;
    q.run(queue, 3s);
    EXPECT_TRUE(q.done);
    EXPECT_EQ(q.sleeps, 4);
    EXPECT_TRUE(quillary::ui::UpdateResumeMarker(q.defaults).isSet());
    EXPECT_EQ(quillary::ui::testing::loggedLines("Update").back(),
              "Update: pre-relaunch quiesce backstop exhausted — proceeding anyway runState=pausing");
}

TEST(UpdaterSettingsBridgeTest, IntervalsAndUninstalledHooks) {
    quillary::ui::UpdaterSettingsBridge bridge;
    bridge.checkNow();
    bridge.checkNow();
    std::vector<double> intervals;
    bridge.onIntervalChanged = [&](double seconds) { intervals.push_back(seconds); };
    bridge.setInterval(true);
    bridge.setInterval(false);
    EXPECT_EQ(intervals, (std::vector<double>{604800, 86400}));
    bool settled = false;
    bridge.performPreRelaunchQuiesce([&] { settled = true; });
    EXPECT_TRUE(settled);
}

// An updater that records what it is told.
class FakeUpdater : public quillary::app::Updater {
public:
    bool capable = true;
    std::optional<std::string> startFailure;
    std::vector<std::string> calls;
    bool isUpdateCapable() const override { return capable; }
    void setAutomaticChecks(bool on) override { calls.push_back(std::string("checks ") + (on ? "on" : "off")); }
    void setAutomaticDownloads(bool on) override { calls.push_back(std::string("downloads ") + (on ? "on" : "off")); }
    void setCheckInterval(double seconds) override { calls.push_back("interval " + std::to_string(int(seconds))); }
    std::optional<std::string> start() override {
        calls.push_back("start");
        return startFailure;
    }
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override { calls.push_back("check"); }
};

TEST(UpdaterStartTest, CapableUpdaterFollowsTheSettingsAndTheBridgeReachesIt) {
    auto updater = std::make_shared<FakeUpdater>();
    quillary::Settings settings;
    settings.autoInstallUpdates = false;
    settings.updateIntervalWeekly = true;
    quillary::app::UpdaterStart::run(updater, settings);
    EXPECT_EQ(updater->calls, (std::vector<std::string>{"checks on", "downloads off", "interval 604800", "start"}));
    quillary::ui::UpdaterSettingsBridge::shared().setAutoInstall(true);
    quillary::ui::UpdaterSettingsBridge::shared().checkNow();
    EXPECT_EQ(updater->calls.back(), "check");
    EXPECT_EQ(updater->calls[updater->calls.size() - 2], "downloads on");
    updater.reset();
    quillary::ui::UpdaterSettingsBridge::shared().checkNow();
}

TEST(UpdaterStartTest, ThePackageManagedUpdaterIsNeverConfiguredOrStarted) {
    auto updater = std::make_shared<quillary::app::PackageManagedUpdater>();
    EXPECT_FALSE(updater->isUpdateCapable());
    EXPECT_FALSE(updater->canCheckForUpdates());
    EXPECT_EQ(updater->start(), "not update-capable");
    const std::size_t before = quillary::ui::testing::loggedLines("Update").size();
    quillary::app::UpdaterStart::run(updater, quillary::Settings{});
    EXPECT_EQ(quillary::ui::testing::loggedLines("Update").size(), before);
}

struct DriverFixture {
    testsupport::TempDir folder;
    FakePresenter presenter;
    std::vector<std::string> alerts;
    std::function<void()> quiesced;
    QuillaryUpdaterDriver driver{presenter,
                                 [this](std::function<void()> done) { quiesced = std::move(done); },
                                 {[this](const std::string& t, const std::string&) { alerts.push_back("info " + t); },
                                  [this](const std::string& t, const std::string&) { alerts.push_back("warn " + t); }},
                                 folder / "settings.yaml",
                                 [] { return now; }};
    void settings(bool autoInstall) {
        quillary::Settings stored;
        stored.autoInstallUpdates = autoInstall;
        quillary::SettingsStore::save(stored, folder / "settings.yaml");
    }
};

TEST(UpdaterDriverTest, BackgroundUpdateInstallsSilentlyWhenAutomatic) {
    DriverFixture f;
    std::vector<Choice> replies;
    f.driver.updateFound({"1.4.0", "https://github.com/x/releases/1.4.0", "", ""}, false,
                         [&](Choice c) { replies.push_back(c); });
    EXPECT_EQ(replies, std::vector<Choice>{Choice::install});
    EXPECT_EQ(f.presenter.shown, 0);
}

TEST(UpdaterDriverTest, PopupAnswersOnceAndSkipIsRemembered) {
    DriverFixture f;
    f.settings(false);
    std::vector<std::pair<std::string, std::string>> seeded;
    quillary::ui::UpdaterSettingsBridge::shared().onUpdateAvailablePopupShown =
        [&](const std::string& v, const std::string& link) { seeded.emplace_back(v, link); };
    std::vector<Choice> replies;
    f.driver.updateFound({"1.4.0", "", "https://dl.example/1.4.0", "<p>Faster <b>search</b></p>\n"}, false,
                         [&](Choice c) { replies.push_back(c); });
    ASSERT_EQ(f.presenter.shown, 1);
    EXPECT_EQ(f.presenter.highlights, std::vector<std::string>{"Faster search"});
    EXPECT_EQ(seeded, (std::vector<std::pair<std::string, std::string>>{{"1.4.0", "https://dl.example/1.4.0"}}));
    f.presenter.skip();
    f.presenter.install();
    EXPECT_EQ(replies, std::vector<Choice>{Choice::skip});
    EXPECT_EQ(quillary::SettingsStore::load(f.folder / "settings.yaml", false).skippedUpdateVersion, "1.4.0");
    replies.clear();
    f.driver.updateFound({"1.4.0", "", "", ""}, false, [&](Choice c) { replies.push_back(c); });
    EXPECT_EQ(replies, std::vector<Choice>{Choice::dismiss});
    quillary::ui::UpdaterSettingsBridge::shared().onUpdateAvailablePopupShown = [](const std::string&, const std::string&) {};
}

TEST(UpdaterDriverTest, RemindLaterIsNotWrittenOverAnUnreadableSettingsFile) {
    DriverFixture f;
    testsupport::writeFile(f.folder / "settings.yaml", "auto_install_updates: [broken");
    std::vector<Choice> replies;
    f.driver.updateFound({"1.4.0", "", "", ""}, true, [&](Choice c) { replies.push_back(c); });
    f.presenter.remindLater();
    EXPECT_EQ(replies, std::vector<Choice>{Choice::dismiss});
    EXPECT_EQ(testsupport::readFile(f.folder / "settings.yaml"), "auto_install_updates: [broken");
}

TEST(UpdaterDriverTest, ProgressAndInstallWaitForTheQueue) {
    DriverFixture f;
    int cancels = 0;
    f.driver.downloadStarted([&] { ++cancels; });
    ASSERT_TRUE(f.driver.progress());
    EXPECT_FALSE(f.driver.progress()->progress());
    f.driver.dataReceived(10);
    EXPECT_FALSE(f.driver.progress()->progress());
    f.driver.expectedContentLength(100);
    f.driver.dataReceived(40);
    EXPECT_DOUBLE_EQ(*f.driver.progress()->progress(), 0.5);
    f.driver.dataReceived(400);
    EXPECT_DOUBLE_EQ(*f.driver.progress()->progress(), 1.0);
    ASSERT_TRUE(f.driver.progress()->canCancel());
    f.driver.progress()->onCancel()();
    EXPECT_EQ(cancels, 1);
    f.driver.extractionStarted();
    EXPECT_FALSE(f.driver.progress()->canCancel());
    std::vector<Choice> replies;
    f.driver.readyToInstallAndRelaunch([&](Choice c) { replies.push_back(c); });
    EXPECT_EQ(f.driver.progress()->title(), "Installing update…");
    EXPECT_TRUE(replies.empty());
    f.quiesced();
    EXPECT_EQ(replies, std::vector<Choice>{Choice::install});
}

TEST(UpdaterDriverTest, UpToDateAlertOnlyForAUserStartedCheck) {
    DriverFixture f;
    int acks = 0;
    f.driver.noUpdateFound([&] { ++acks; });
    f.driver.userInitiatedCheckStarted();
    f.driver.noUpdateFound([&] { ++acks; });
    f.driver.updaterError("offline", [&] { ++acks; });
    EXPECT_EQ(acks, 3);
    EXPECT_EQ(f.alerts, (std::vector<std::string>{"info You're up to date", "warn Update check failed"}));
    EXPECT_EQ(f.presenter.dismissed, 1);
}

}  // namespace
