#include "Platform/Concurrency/MainQueue.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Concurrency/ManualMainLoop.hpp"

using platform::concurrency::MainQueue;
using platform::concurrency::ManualMainLoop;
using namespace std::chrono_literals;

namespace {

class MainQueueTest : public testing::Test {
protected:
    void TearDown() override {
        MainQueue::unbind();
        // Leave nothing held for the next test.
        ManualMainLoop drain;
        MainQueue::bind(drain.poster());
        MainQueue::unbind();
    }
};

}  // namespace

TEST_F(MainQueueTest, PostedTasksRunOnTheThreadThatDrivesTheLoop) {
    ManualMainLoop loop;
    MainQueue::bind(loop.poster());
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    std::jthread worker([&] {
        for (int i = 0; i < 3; ++i) {
            MainQueue::post([&, i] {
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    });
    EXPECT_TRUE(loop.runUntil([&] { return ran.size() == 3; }, 10s));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(MainQueueTest, TasksPostedWhileUnboundWaitForTheNextPoster) {
    std::vector<int> ran;
    MainQueue::post([&] { ran.push_back(1); });
    MainQueue::post([&] { ran.push_back(2); });
    EXPECT_FALSE(MainQueue::isBound());
    ManualMainLoop loop;
    MainQueue::bind(loop.poster());
    MainQueue::post([&] { ran.push_back(3); });
    EXPECT_EQ(loop.runPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainQueueTest, RunPendingLeavesTasksPostedByTasksForTheNextRound) {
    ManualMainLoop loop;
    MainQueue::bind(loop.poster());
    int rounds = 0;
    MainQueue::post([&] {
        ++rounds;
        MainQueue::post([&] { ++rounds; });
    });
    EXPECT_EQ(loop.runPending(), 1u);
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(loop.runPending(), 1u);
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(loop.runPending(), 0u);
}

TEST_F(MainQueueTest, RunUntilGivesUpAtTheTimeout) {
    ManualMainLoop loop;
    MainQueue::bind(loop.poster());
    EXPECT_FALSE(loop.runUntil([] { return false; }, 20ms));
}

TEST_F(MainQueueTest, AThrowingTaskKeepsTheTasksAfterIt) {
    ManualMainLoop loop;
    MainQueue::bind(loop.poster());
    bool later = false;
    MainQueue::post([] { throw std::runtime_error("task failed"); });
    MainQueue::post([&] { later = true; });
    EXPECT_THROW(loop.runPending(), std::runtime_error);
    EXPECT_FALSE(later);
    EXPECT_EQ(loop.runPending(), 1u);
    EXPECT_TRUE(later);
}
