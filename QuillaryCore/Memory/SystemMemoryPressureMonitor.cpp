#include "QuillaryCore/Memory/SystemMemoryPressureMonitor.hpp"

#include <condition_variable>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {

SystemMemoryPressureMonitor::SystemMemoryPressureMonitor(MainPoster postToMain, Reader read,
                                                         std::chrono::milliseconds interval)
    : postToMain_(std::move(postToMain)),
      read_(read ? std::move(read) : Reader([] { return platform::system::readMemoryPressure(); })),
      interval_(interval) {}

SystemMemoryPressureMonitor::~SystemMemoryPressureMonitor() { stop(); }

void SystemMemoryPressureMonitor::start(std::function<void(MemoryPressureLevel)> onChange) {
    stop();
    std::lock_guard guard(lock_);
    timer_ = std::jthread([this, onChange = std::move(onChange)](std::stop_token stop) { poll(stop, onChange); });
}

void SystemMemoryPressureMonitor::stop() {
    std::jthread finished;
    {
        std::lock_guard guard(lock_);
        finished = std::move(timer_);
    }
}

// Reads at once, then after every interval; only a change is reported.
void SystemMemoryPressureMonitor::poll(std::stop_token stop, std::function<void(MemoryPressureLevel)> onChange) {
    std::mutex waitLock;
    std::condition_variable_any tick;
    std::unique_lock guard(waitLock);
    do {
        const MemoryPressureLevel level = memoryPressureLevel(read_());
        if (level == last_.exchange(level)) continue;
        Log::info("Memory", "MemoryPressureMonitor: pressure changed", {{"level", caseName(level)}});
        postToMain_([onChange, level] { onChange(level); });
    } while (!tick.wait_for(guard, stop, interval_, [] { return false; }) && !stop.stop_requested());
}

}  // namespace quillary
