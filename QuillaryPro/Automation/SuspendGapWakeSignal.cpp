#include "QuillaryPro/Automation/SuspendGapWakeSignal.hpp"

#include <condition_variable>
#include <ctime>

namespace quillary::pro {
namespace {

std::chrono::nanoseconds read(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::chrono::nanoseconds SuspendGapWakeSignal::systemGap() { return read(CLOCK_BOOTTIME) - read(CLOCK_MONOTONIC); }

SuspendGapWakeSignal::SuspendGapWakeSignal(Handler onWake, GapReader readGap,
                                           std::optional<std::chrono::nanoseconds> checkEvery)
    : onWake_(std::move(onWake)), readGap_(std::move(readGap)), lastGap_(readGap_()) {
    if (!checkEvery) return;
    thread_ = std::jthread([this, every = *checkEvery](std::stop_token stop) {
        std::mutex sleeping;
        std::condition_variable_any stopped;
        std::unique_lock guard(sleeping);
        while (!stop.stop_requested()) {
            stopped.wait_for(guard, stop, every, [] { return false; });
            if (stop.stop_requested()) return;
            check();
        }
    });
}

void SuspendGapWakeSignal::check() {
    bool woke = false;
    {
        std::lock_guard guard(lock_);
        const std::chrono::nanoseconds gap = readGap_();
        woke = gap - lastGap_ > slack;
        lastGap_ = gap;
    }
    if (woke) onWake_();
}

}  // namespace quillary::pro
