#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace testsupport {

// Stands in for the main queue: posted calls wait here until the test runs
// them, one at a time, on its own thread.
class PostedCalls {
public:
    void post(std::function<void()> call) {
        std::lock_guard guard(lock_);
        calls_.push_back(std::move(call));
        arrived_.notify_all();
    }
    // Waits for the next posted call and runs it.
    void runNext() {
        std::unique_lock guard(lock_);
        arrived_.wait(guard, [&] { return !calls_.empty(); });
        auto call = std::move(calls_.front());
        calls_.pop_front();
        guard.unlock();
        call();
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace testsupport
