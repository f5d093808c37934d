#include "Platform/Concurrency/SerialQueue.hpp"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using platform::concurrency::SerialQueue;

TEST(SerialQueue, RunsTasksOneAtATimeInSubmissionOrder) {
    std::vector<int> order;
    int running = 0;
    bool overlapped = false;
    {
        SerialQueue queue;
        for (int i = 0; i < 200; ++i) {
            queue.async([&, i] {
                overlapped = overlapped || running != 0;
                ++running;
                order.push_back(i);
                --running;
            });
        }
    }  // destruction finishes the queued tasks
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, SyncReturnsTheResultAfterEarlierTasks) {
    SerialQueue queue;
    std::vector<std::string> log;
    queue.async([&] { log.push_back("first"); });
    std::thread::id worker;
    int answer = queue.sync([&] {
        worker = std::this_thread::get_id();
        log.push_back("second");
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncRethrowsTheTasksException) {
    SerialQueue queue;
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("task failed"); }), std::runtime_error);
    // The queue keeps working after a failed task.
    EXPECT_EQ(queue.sync([] { return 1; }), 1);
}

TEST(SerialQueue, SyncFromInsideATaskRunsInPlace) {
    SerialQueue queue;
    int inner = queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        return queue.sync([] { return 5; }) + 1;
    });
    EXPECT_EQ(inner, 6);
    EXPECT_FALSE(queue.isCurrent());
}
