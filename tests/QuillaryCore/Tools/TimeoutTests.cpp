#include "QuillaryCore/Tools/Timeout.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"

using namespace quillary;

namespace {

// Waits cooperatively until asked to stop or `seconds` pass.
int waitForStop(std::stop_token token, double seconds) {
    std::mutex lock;
    std::condition_variable_any never;
    std::unique_lock guard(lock);
    never.wait_for(guard, token, std::chrono::duration<double>(seconds), [] { return false; });
    return token.stop_requested() ? -1 : 1;
}

}  // namespace

TEST(Timeout, ReturnsTheValueOfAQuickOperation) {
    int value = withTimeout<int>(5.0, [](std::stop_token) { return 42; });
    EXPECT_EQ(value, 42);
}

TEST(Timeout, SlowCooperativeOperationEndsWithTimeoutError) {
    auto start = std::chrono::steady_clock::now();
    try {
        withTimeout<int>(0.2, [](std::stop_token token) { return waitForStop(token, 10); });
        FAIL() << "expected TimeoutError";
    } catch (const TimeoutError& error) {
        EXPECT_DOUBLE_EQ(error.seconds(), 0.2);
        EXPECT_STREQ(error.what(), "operation timed out after 0.2s");
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_STREQ(TimeoutError(modelLoadTimeoutSeconds).what(), "operation timed out after 600.0s");
}

TEST(Timeout, BoundOfZeroOrLessRunsInTheCallingThread) {
    for (double bound : {0.0, -1.0}) {
        std::thread::id ranOn;
        withTimeout(bound, [&](std::stop_token) { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }
}

TEST(Timeout, OperationErrorPassesThrough) {
    EXPECT_THROW(withTimeout(5.0, [](std::stop_token) { throw std::out_of_range("own"); }), std::out_of_range);
}

TEST(Timeout, CallerCancellationStopsTheOperation) {
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(withTimeout<int>(10.0, [](std::stop_token token) { return waitForStop(token, 10); },
                                  source.get_token()),
                 platform::concurrency::CancelledError);
}
