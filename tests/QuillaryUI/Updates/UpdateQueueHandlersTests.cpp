#include <deque>

#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryUI/Updates/UpdateQuiesceCoordinator.hpp"
#include "QuillaryUI/Updates/UpdateQueueHandlers.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

class FakeQueue : public UpdateQueueControlling {
public:
    QueueRunState state = QueueRunState::running;
    Lines calls;
    // Settles on its own once this much (injected) time has passed.
    std::optional<std::chrono::milliseconds> settlesAfter;
    std::chrono::milliseconds* elapsed = nullptr;
    QueueRunState runState() const override {
        if (settlesAfter && elapsed && *elapsed >= *settlesAfter) return QueueRunState::paused;
        return state;
    }
    void pause() override { calls.push_back("pause"); }
    void stop() override { calls.push_back("stop"); }
};

TEST(UpdateQueueHandlersTest, ABusyQueueGetsANoticeAndAnIdleOneNothing) {
    struct Case {
        QueueRunState state;
        Lines seeded;
        Lines logged;
    };
    const std::vector<Case> cases{
        {QueueRunState::running, {"2.0"}, {"Update: auto-install pending while queue running — notice posted version=2.0"}},
        {QueueRunState::pausing, {"2.0"}, {"Update: auto-install pending while queue running — notice posted version=2.0"}},
        {QueueRunState::paused, {}, {"Update: auto-install ready but queue idle — skipping pending notice"}},
        {QueueRunState::stopped, {}, {"Update: auto-install ready but queue idle — skipping pending notice"}},
    };
    for (const Case& c : cases) {
        FakeQueue queue;
        queue.state = c.state;
        Lines seeded;
        auto handler = UpdateQueueHandlers::makeAutoInstallPendingHandler(
            queue, [&](const std::string& version) { seeded.push_back(version); });
        LogStore::shared().clear();
        handler("2.0");
        EXPECT_EQ(seeded, c.seeded);
        EXPECT_EQ(testing::loggedLines("Update"), c.logged);
        EXPECT_TRUE(queue.calls.empty());
    }
}

TEST(UpdateQueueHandlersTest, ForcingTheInstallStopsTheQueue) {
    FakeQueue queue;
    UpdateQueueHandlers::makeForceInstallUpdateHandler(queue)();
    EXPECT_EQ(queue.calls, Lines{"stop"});
    EXPECT_TRUE(UpdateQueueHandlers::shouldResumeQueueAfterLaunch(true));
    EXPECT_FALSE(UpdateQueueHandlers::shouldResumeQueueAfterLaunch(false));
}

// The production poll and backstop on an injected clock: each wait moves
// the clock on by its delay. Returns when the handler was done.
std::optional<std::chrono::milliseconds> quiesce(FakeQueue& queue, std::chrono::milliseconds& elapsed,
                                                 platform::userdefaults::UserDefaults& defaults) {
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> due;
    std::optional<std::chrono::milliseconds> doneAt;
    UpdateQuiesceCoordinator::run(
        queue, UpdateResumeMarker(defaults), UpdateQuiesceCoordinator::productionPoll,
        UpdateQuiesceCoordinator::productionBackstop,
        [&] { return std::chrono::system_clock::time_point(elapsed); },
        [&](std::chrono::milliseconds delay, std::function<void()> task) { due.emplace_back(delay, std::move(task)); },
        [&] { doneAt = elapsed; });
    while (!due.empty()) {
        auto [delay, task] = due.front();
        due.pop_front();
        elapsed += delay;
        task();
    }
    return doneAt;
}

// A queue that pauses after one second (a little after) ends the wait at
// the next poll, 1.2 s after the pause request.
TEST(UpdateQueueHandlersTest, APauseThatTakesASecondSettlesAtTheNextPoll) {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults(folder / "defaults.json");
    std::chrono::milliseconds elapsed{0};
    FakeQueue queue;
    queue.settlesAfter = 1050ms;
    queue.elapsed = &elapsed;
    LogStore::shared().clear();
    EXPECT_EQ(quiesce(queue, elapsed, defaults), 1200ms);
    EXPECT_EQ(queue.calls, Lines{"pause"});
    EXPECT_TRUE(UpdateResumeMarker(defaults).isSet());
    EXPECT_EQ(testing::loggedLines("Update").back(), "Update: pre-relaunch quiesce settled — relaunch proceeding runState=paused");
}

// A queue that never settles is given up on at the first poll past ten
// minutes; the marker stays for the next launch.
TEST(UpdateQueueHandlersTest, AQueueThatNeverSettlesIsLeftAfterTheBackstop) {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults(folder / "defaults.json");
    std::chrono::milliseconds elapsed{0};
    FakeQueue queue;
    queue.state = QueueRunState::pausing;
    LogStore::shared().clear();
    EXPECT_EQ(quiesce(queue, elapsed, defaults), 600200ms);
    EXPECT_TRUE(UpdateResumeMarker(defaults).isSet());
    EXPECT_EQ(testing::loggedLines("Update").back(),
              "Update: pre-relaunch quiesce backstop exhausted — proceeding anyway runState=pausing");
}

}  // namespace
}  // namespace quillary::ui
