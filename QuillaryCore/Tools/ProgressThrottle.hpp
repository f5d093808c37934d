#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace quillary {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// Lets a progress fraction through only when it moved at least `minDelta`
// from the last one let through and `minInterval` seconds have passed, or
// when forced. Safe from any thread.
class ProgressThrottle {
public:
    ProgressThrottle(double minDelta, double minInterval, SteadyClock clock = std::chrono::steady_clock::now);
    bool shouldEmit(double fraction, bool force = false);

private:
    std::mutex lock_;
    const double minDelta_;
    const double minInterval_;
    const SteadyClock clock_;
    double lastFraction_;
    std::chrono::steady_clock::time_point lastEmit_;
    bool emitted_ = false;
};

// Lets a periodic action through at most once per interval.
class HeartbeatThrottle {
public:
    explicit HeartbeatThrottle(double interval = 30, SteadyClock clock = std::chrono::steady_clock::now);
    bool shouldBeat();

private:
    std::mutex lock_;
    const double interval_;
    const SteadyClock clock_;
    std::chrono::steady_clock::time_point last_;
    bool beaten_ = false;
};

}  // namespace quillary
