#include "QuillaryUI/Navigation/ShellBackgroundMode.hpp"

#include <QAction>
#include <QWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Navigation/ShellChangeHandlers.hpp"
#include "QuillaryUI/Navigation/ShellQueue.hpp"

namespace quillary::ui {
namespace {

class RecordingQueue : public ShellQueue {
public:
    QueueRunState state = QueueRunState::stopped;
    std::vector<std::string> calls;
    QueueRunState runState() const override { return state; }
    void pause() override { calls.push_back("pause"); }
    void stop() override { calls.push_back("stop"); }
    void start(const std::optional<std::vector<std::string>>& slugs) override {
        calls.push_back(slugs ? "start some" : "start all");
    }
    void resume() override { calls.push_back("resume"); }
    void stopQueueAfter(const std::string&) override {}
    std::optional<std::string> firstInProgressGuid() const override { return std::nullopt; }
    int doneThisRun() const override { return 0; }
    int remainingCount() const override { return 0; }
};

// Background mode as the window applies it: through the change handlers.
struct Harness {
    MockLoginItemService* loginItem = nullptr;
    std::vector<std::string> actions;
    AutomationStatus status;
    ShellBackgroundMode background{[this] {
                                       auto item = std::make_unique<MockLoginItemService>();
                                       loginItem = item.get();
                                       return item;
                                   }(),
                                   {[this] { actions.push_back("show window"); }, [this] { actions.push_back("quit"); }},
                                   [this] { return status; }};
    ShellChangeHandlers handlers{{&background.controller(),
                                  [this](bool on) { background.syncMenuBarItem(on); },
                                  {},
                                  {},
                                  {},
                                  nullptr}};

    void apply(bool firstRunComplete, bool runInBackground) {
        Settings settings;
        settings.hasCompletedFirstRun = firstRunComplete;
        settings.runInBackground = runInBackground;
        handlers.applyBackgroundMode(settings);
    }
    void trigger(const QString& text) {
        for (QAction* action : background.menuBar()->menu()->actions()) {
            if (action->text() == text) return action->trigger();
        }
        FAIL() << text.toStdString();
    }
};

TEST(ShellBackgroundModeTest, TheTrayItemFollowsBackgroundRunningOnlyAfterTheFirstRun) {
    Harness h;
    h.apply(false, true);
    EXPECT_FALSE(h.background.menuBar());
    EXPECT_EQ(h.loginItem->registerCount + h.loginItem->unregisterCount, 0);

    h.apply(true, true);
    MenuBarController* first = h.background.menuBar();
    ASSERT_TRUE(first);
    h.apply(true, true);
    EXPECT_EQ(h.background.menuBar(), first) << "one tray item however often it is switched on";
    EXPECT_EQ(h.loginItem->registerCount, 1);

    h.apply(true, false);
    EXPECT_FALSE(h.background.menuBar());
    EXPECT_EQ(h.loginItem->unregisterCount, 1);
}

TEST(ShellBackgroundModeTest, TrayCommandsReachTheQueueAndPauseResumeResumesAnythingNotRunning) {
    Harness h;
    auto queue = std::make_shared<RecordingQueue>();
    h.background.setQueue(queue);
    h.apply(true, true);
    for (QueueRunState state : {QueueRunState::running, QueueRunState::paused, QueueRunState::stopped,
                                QueueRunState::pausing}) {
        queue->state = state;
        h.trigger("Pause / Resume queue");
    }
    h.trigger("Start queue");
    h.trigger("Stop queue");
    EXPECT_EQ(queue->calls,
              (std::vector<std::string>{"pause", "resume", "resume", "resume", "start all", "stop"}));

    h.background.controller().windowClosed();
    h.trigger("Open Quillary");
    EXPECT_TRUE(h.background.controller().windowOpen());
    h.trigger("Quit Quillary");
    EXPECT_EQ(h.actions, (std::vector<std::string>{"show window", "quit"}));

    queue.reset();
    h.trigger("Start queue");  // the queue is held weakly: nothing happens once it is gone
}

TEST(ShellBackgroundModeTest, TheStatusLineIsReadOffTheInterfaceThread) {
    Harness h;
    h.status.lastRunAt = "2026-03-01T09:00:00Z";
    h.status.done = 4;
    h.apply(true, true);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return h.background.menuBar()->menu()->actions().front()->text().contains("4 done");
    }));
}

TEST(ShellBackgroundModeTest, HidingAndShowingTheWindowReachTheBackgroundMode) {
    Harness h;
    QWidget window;
    h.background.followWindow(window);
    BackgroundModeController& background = h.background.controller();
    window.show();
    background.apply(true, true, true, true);
    window.hide();
    EXPECT_FALSE(background.windowOpen());
    EXPECT_EQ(background.activationPolicy(), ActivationPolicy::accessory);
    window.show();
    EXPECT_TRUE(background.windowOpen());
    EXPECT_EQ(background.activationPolicy(), ActivationPolicy::regular);
    background.apply(false, true, false, true);
}

}  // namespace
}  // namespace quillary::ui
