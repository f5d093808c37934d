#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "QuillaryPro/Automation/OneShotTimer.hpp"

namespace quillary::pro {

// The system's one-shot timer: counts on CLOCK_MONOTONIC, which stands still
// while the machine sleeps, so after a night asleep it fires late. Its thread
// waits with the given timer slack, letting the kernel batch the wake-up
// with others within the leeway.
class MonotonicTimer : public OneShotTimer {
public:
    static constexpr std::chrono::seconds defaultLeeway{30};

    explicit MonotonicTimer(std::function<void()> onFire, std::chrono::nanoseconds leeway = defaultLeeway);
    ~MonotonicTimer() override;
    MonotonicTimer(const MonotonicTimer&) = delete;
    MonotonicTimer& operator=(const MonotonicTimer&) = delete;

    void schedule(std::chrono::duration<double> delay) override;

private:
    void run(std::stop_token stop);

    const std::function<void()> onFire_;
    const std::chrono::nanoseconds leeway_;
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::jthread thread_;
};

}  // namespace quillary::pro
