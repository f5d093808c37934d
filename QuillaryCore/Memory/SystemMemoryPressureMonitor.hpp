#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "QuillaryCore/Memory/MemoryPressureMonitoring.hpp"

namespace quillary {

// Reads how pressed the system is for memory every 5 seconds on a thread of
// its own (pressure stall figures, else free memory) and reports each change
// of level through `postToMain`, which runs a call on the main thread (the
// application's event loop; tests pass their own). Linux sends no event of
// its own for this, so the monitor asks.
class SystemMemoryPressureMonitor : public MemoryPressureMonitoring {
public:
    using MainPoster = std::function<void(std::function<void()>)>;
    using Reader = std::function<platform::system::MemoryPressureReading()>;

    // `read` defaults to the system's figures.
    explicit SystemMemoryPressureMonitor(MainPoster postToMain, Reader read = {},
                                         std::chrono::milliseconds interval = std::chrono::seconds(5));
    ~SystemMemoryPressureMonitor() override;

    MemoryPressureLevel currentLevel() const override { return last_.load(); }
    // A second start replaces the first: one thread reports at a time.
    void start(std::function<void(MemoryPressureLevel)> onChange) override;
    void stop() override;

private:
    void poll(std::stop_token stop, std::function<void(MemoryPressureLevel)> onChange);

    const MainPoster postToMain_;
    const Reader read_;
    const std::chrono::milliseconds interval_;
    // Written by the polling thread, read on the main thread.
    std::atomic<MemoryPressureLevel> last_{MemoryPressureLevel::normal};
    std::mutex lock_;
    std::jthread timer_;
};

}  // namespace quillary
