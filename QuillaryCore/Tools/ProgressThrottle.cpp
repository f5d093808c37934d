#include "QuillaryCore/Tools/ProgressThrottle.hpp"

#include <cmath>
#include <limits>

namespace quillary {
namespace {

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

ProgressThrottle::ProgressThrottle(double minDelta, double minInterval, SteadyClock clock)
    : minDelta_(minDelta),
      minInterval_(minInterval),
      clock_(std::move(clock)),
      lastFraction_(-std::numeric_limits<double>::infinity()) {}

bool ProgressThrottle::shouldEmit(double fraction, bool force) {
    std::lock_guard guard(lock_);
    const auto now = clock_();
    // Before the first publication the last one counts as infinitely long ago.
    bool longEnough = !emitted_ || secondsBetween(lastEmit_, now) >= minInterval_;
    if (!force && (std::fabs(fraction - lastFraction_) < minDelta_ || !longEnough)) return false;
    lastFraction_ = fraction;
    lastEmit_ = now;
    emitted_ = true;
    return true;
}

HeartbeatThrottle::HeartbeatThrottle(double interval, SteadyClock clock) : interval_(interval), clock_(std::move(clock)) {}

bool HeartbeatThrottle::shouldBeat() {
    std::lock_guard guard(lock_);
    const auto now = clock_();
    if (beaten_ && secondsBetween(last_, now) < interval_) return false;
    last_ = now;
    beaten_ = true;
    return true;
}

}  // namespace quillary
