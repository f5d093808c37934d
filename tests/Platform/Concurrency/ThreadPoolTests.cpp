#include "Platform/Concurrency/ThreadPool.hpp"

#include <atomic>
#include <numeric>
#include <stdexcept>

#include <gtest/gtest.h>

using platform::concurrency::ThreadPool;

TEST(ThreadPool, VisitsEveryIndexExactlyOnce) {
    ThreadPool pool(3);
    std::vector<std::atomic<int>> hits(10'001);
    pool.parallelFor(0, hits.size(), 7, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
    });
    for (auto& hit : hits) ASSERT_EQ(hit.load(), 1);
}

TEST(ThreadPool, NestedLoopsFinishEvenOnABusyPool) {
    ThreadPool pool(2);
    std::atomic<long> total{0};
    pool.parallelFor(0, 16, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            pool.parallelFor(0, 100, 1, [&](std::size_t b, std::size_t e) { total += static_cast<long>(e - b); });
        }
    });
    EXPECT_EQ(total.load(), 1600);
}

TEST(ThreadPool, RethrowsTheBodysError) {
    ThreadPool pool(2);
    EXPECT_THROW(pool.parallelFor(0, 100, 1,
                                  [](std::size_t begin, std::size_t) {
                                      if (begin >= 50) throw std::runtime_error("chunk failed");
                                  }),
                 std::runtime_error);
}

TEST(ThreadPool, EmptyRangeAndNoWorkers) {
    ThreadPool none(0);
    int calls = 0;
    none.parallelFor(5, 5, 1, [&](std::size_t, std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
    none.parallelFor(0, 10, 1, [&](std::size_t b, std::size_t e) { calls += static_cast<int>(e - b); });
    EXPECT_EQ(calls, 10);
}
