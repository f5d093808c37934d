#include "QuillaryPro/Automation/MonotonicTimer.hpp"

#include <sys/prctl.h>

namespace quillary::pro {

// std::chrono::steady_clock is CLOCK_MONOTONIC on Linux, and the waits of
// the condition variable honour the thread's timer slack.
MonotonicTimer::MonotonicTimer(std::function<void()> onFire, std::chrono::nanoseconds leeway)
    : onFire_(std::move(onFire)), leeway_(leeway), thread_([this](std::stop_token stop) { run(stop); }) {}

MonotonicTimer::~MonotonicTimer() {
    thread_.request_stop();
    changed_.notify_all();
}

void MonotonicTimer::schedule(std::chrono::duration<double> delay) {
    const auto offset = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::max(delay, std::chrono::duration<double>::zero()));
    {
        std::lock_guard guard(lock_);
        deadline_ = std::chrono::steady_clock::now() + offset;
    }
    changed_.notify_all();
}

void MonotonicTimer::run(std::stop_token stop) {
    if (leeway_.count() > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(leeway_.count()), 0, 0, 0);
    std::unique_lock guard(lock_);
    while (!stop.stop_requested()) {
        if (!deadline_) {
            changed_.wait(guard, stop, [this] { return deadline_.has_value(); });
            continue;
        }
        const auto deadline = *deadline_;
        if (std::chrono::steady_clock::now() < deadline) {
            // Woken early by a new schedule() or a stop: look again.
            changed_.wait_until(guard, stop, deadline, [this, deadline] { return deadline_ != deadline; });
            continue;
        }
        deadline_.reset();
        guard.unlock();
        onFire_();
        guard.lock();
    }
}

}  // namespace quillary::pro
