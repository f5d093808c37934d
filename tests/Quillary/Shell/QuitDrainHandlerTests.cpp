#include "QuillaryUI/Navigation/QuitDrainHandler.hpp"

#include <deque>

#include <gtest/gtest.h>

#include "QuillaryUI/QuitDrainCoordinator.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

using namespace std::chrono_literals;
using quillary::QueueRunState;
using quillary::ui::QuitDrainCoordinator;
using quillary::ui::QuitDrainHandler;

namespace {

// A queue whose state the test moves; pausing takes `pollsToSettle` polls.
class FakeQueue : public quillary::ui::QueueQuiescing {
public:
    QueueRunState state = QueueRunState::stopped;
    int pauses = 0;
    QueueRunState runState() const override { return state; }
    void pause() override {
        ++pauses;
        state = QueueRunState::pausing;
    }
};

// A clock the scheduler moves forward by each delay it is asked to wait.
struct ManualTime {
    std::chrono::steady_clock::time_point now{};
    std::deque<std::function<void()>> due;
    std::function<void()> eachPoll;

    QuitDrainHandler::Clock clock() {
        return [this] { return now; };
    }
    QuitDrainHandler::After after() {
        return [this](std::chrono::milliseconds delay, std::function<void()> task) {
            due.push_back([this, delay, task = std::move(task)] {
                now += delay;
                if (eachPoll) eachPoll();
                task();
            });
        };
    }
    void runAll() {
        while (!due.empty()) {
            auto next = std::move(due.front());
            due.pop_front();
            next();
        }
    }
};

std::vector<std::string> lifecycleLinesFrom(std::size_t start) {
    auto lines = quillary::ui::testing::loggedLines("Lifecycle");
    return {lines.begin() + std::min(start, lines.size()), lines.end()};
}

TEST(QuitDrainHandlerTest, IdlePausedAndMissingQueuesCompleteAtOnceWithoutAPause) {
    for (QueueRunState state : {QueueRunState::stopped, QueueRunState::paused}) {
        auto queue = std::make_shared<FakeQueue>();
        queue->state = state;
        ManualTime time;
        int marks = 0;
        bool done = false;
        QuitDrainHandler handler(queue, [&] { ++marks; }, time.clock(), time.after());
        handler([&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_EQ(queue->pauses, 0);
        EXPECT_EQ(marks, 1);
        EXPECT_TRUE(time.due.empty());
    }
    ManualTime time;
    bool done = false;
    QuitDrainHandler({}, [] { FAIL() << "no queue, no store"; }, time.clock(), time.after())([&] { done = true; });
    EXPECT_TRUE(done);
}

TEST(QuitDrainHandlerTest, RunningQueueIsPausedAndTheQuitWaitsUntilItSettles) {
    auto queue = std::make_shared<FakeQueue>();
    queue->state = QueueRunState::running;
    ManualTime time;
    int polls = 0;
    time.eachPoll = [&] {
        if (++polls == 4) queue->state = QueueRunState::paused;
    };
    const auto start = time.now;
    const std::size_t before = quillary::ui::testing::loggedLines("Lifecycle").size();
    bool done = false;
    QuitDrainHandler(queue, {}, time.clock(), time.after())([&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_EQ(queue->pauses, 1);
    time.runAll();
    EXPECT_TRUE(done);
    EXPECT_EQ(time.now - start, 800ms);
    EXPECT_EQ(lifecycleLinesFrom(before),
              (std::vector<std::string>{"AppShell: quit requested while queue running — pausing gracefully runState=running",
                                        "AppShell: quit-drain settled cleanly runState=paused"}));
}

TEST(QuitDrainHandlerTest, QueueThatNeverSettlesEndsAfterTheGraceWindow) {
    auto queue = std::make_shared<FakeQueue>();
    queue->state = QueueRunState::running;
    ManualTime time;
    const auto start = time.now;
    const std::size_t before = quillary::ui::testing::loggedLines("Lifecycle").size();
    bool done = false;
    QuitDrainHandler(queue, {}, time.clock(), time.after())([&] { done = true; });
    time.runAll();
    EXPECT_TRUE(done);
    EXPECT_EQ(time.now - start, 8s);
    EXPECT_EQ(lifecycleLinesFrom(before).back(),
              "AppShell: quit-drain grace window exhausted — terminating anyway runState=pausing");
}

TEST(QuitDrainHandlerTest, PausingQueueGetsTheSameGraceInsteadOfBeingCutOff) {
    auto queue = std::make_shared<FakeQueue>();
    queue->state = QueueRunState::pausing;
    ManualTime time;
    time.eachPoll = [&] { queue->state = QueueRunState::paused; };
    bool done = false;
    QuitDrainHandler(queue, {}, time.clock(), time.after())([&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_EQ(queue->pauses, 0);
    time.runAll();
    EXPECT_TRUE(done);
}

TEST(QuitDrainCoordinatorTest, CompletesAtOnceUntilAHandlerIsInstalledAndTheLatestHandlerWins) {
    QuitDrainCoordinator coordinator;
    bool done = false;
    coordinator.requestDrain([&] { done = true; });
    EXPECT_TRUE(done);
    std::vector<int> ran;
    coordinator.handler = [&](QuitDrainCoordinator::Completion completion) {
        ran.push_back(1);
        completion();
    };
    coordinator.handler = [&](QuitDrainCoordinator::Completion completion) {
        ran.push_back(2);
        completion();
    };
    coordinator.requestDrain([] {});
    EXPECT_EQ(ran, std::vector<int>{2});
}

}  // namespace
