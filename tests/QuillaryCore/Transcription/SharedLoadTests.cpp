#include "QuillaryCore/Transcription/SharedLoad.hpp"

#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

using platform::concurrency::CancelledError;
using SharedInt = quillary::SharedLoad<int>;

namespace {

// A load the test lets finish: it waits until released, then answers or fails as told.
class HeldLoad {
public:
    std::shared_ptr<int> operator()(const SharedInt::Progress&, std::stop_token stop) {
        std::unique_lock guard(lock_);
        ++started_;
        changed_.notify_all();
        changed_.wait(guard, stop, [&] { return released_; });
        if (stop.stop_requested() && !released_) throw CancelledError();
        released_ = false;
        return std::make_shared<int>(42);
    }
    void waitUntilStarted(int count) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return started_ >= count; });
    }
    void release() {
        std::lock_guard guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    int started() {
        std::lock_guard guard(lock_);
        return started_;
    }

private:
    std::mutex lock_;
    std::condition_variable_any changed_;
    int started_ = 0;
    bool released_ = false;
};

}  // namespace

TEST(SharedLoadTest, AWaiterThatIsStoppedLeavesTheLoadRunning) {
    SharedInt shared(0, SharedInt::StarterStop::stopsTheLoad);
    HeldLoad load;
    std::shared_ptr<int> first;
    std::jthread loader([&] { first = shared.get(std::ref(load), {}, {}); });
    load.waitUntilStarted(1);

    std::stop_source stop;
    std::jthread waiter([&] { EXPECT_THROW(shared.get(std::ref(load), {}, stop.get_token()), CancelledError); });
    stop.request_stop();
    waiter.join();

    load.release();
    loader.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 42);
    EXPECT_EQ(shared.loaded(), first);
    EXPECT_EQ(load.started(), 1);
}

TEST(SharedLoadTest, WhenTheLoadingCallerIsStoppedAWaiterLoadsForItself) {
    SharedInt shared(0, SharedInt::StarterStop::stopsTheLoad);
    HeldLoad load;
    std::stop_source loaderStop;
    std::jthread loader([&] { EXPECT_THROW(shared.get(std::ref(load), {}, loaderStop.get_token()), CancelledError); });
    load.waitUntilStarted(1);
    std::shared_ptr<int> waited;
    std::jthread waiter([&] { waited = shared.get(std::ref(load), {}, {}); });

    loaderStop.request_stop();
    loader.join();
    load.waitUntilStarted(2);
    load.release();
    waiter.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(*waited, 42);
}

TEST(SharedLoadTest, ALoadThatOutlivesItsStarterEndsForTheNextCaller) {
    SharedInt shared(0, SharedInt::StarterStop::leavesTheLoadRunning);
    HeldLoad load;
    std::stop_source starterStop;
    std::jthread starter(
        [&] { EXPECT_THROW(shared.get(std::ref(load), {}, starterStop.get_token()), CancelledError); });
    load.waitUntilStarted(1);
    starterStop.request_stop();
    starter.join();

    std::shared_ptr<int> later;
    std::jthread caller([&] { later = shared.get(std::ref(load), {}, {}); });
    load.release();
    caller.join();
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, 42);
    EXPECT_EQ(load.started(), 1);
}
