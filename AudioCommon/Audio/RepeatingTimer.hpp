#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace audiocommon {

// A timer whose ticks run on the main queue until it is cancelled or goes away.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void cancel() = 0;
};

// Makes a started timer: the first tick after `first`, then one every `interval`.
using TimerFactory = std::function<std::unique_ptr<RepeatingTimer>(
    std::chrono::milliseconds first, std::chrono::milliseconds interval, std::function<void()> tick)>;

// Ticks posted to platform::concurrency::MainQueue from a thread that waits between them.
TimerFactory mainQueueTimers();

}  // namespace audiocommon
