#pragma once

#include <functional>
#include <memory>

#include "QuillaryCore/Memory/MemoryPressureMonitoring.hpp"
#include "QuillaryCore/Memory/QueuePowerControlling.hpp"

namespace quillary {

// Pauses a running queue while memory is short and resumes it when the
// pressure is gone, but only a queue it paused itself: a queue the user
// paused stays paused. Warning and critical count alike; it never stops the
// queue. Used on the main thread.
class MemoryPressureCoordinator {
public:
    MemoryPressureCoordinator(std::shared_ptr<MemoryPressureMonitoring> monitor, QueuePowerControlling& control,
                              std::function<void(MemoryPressureLevel)> onAction);
    ~MemoryPressureCoordinator();

    // Observes the monitor and applies its current level at once.
    void start();
    // Stops observing; a queue it paused stays paused.
    void stop();
    void handle(MemoryPressureLevel level);
    bool pausedByPressure() const { return pausedByPressure_; }

private:
    std::shared_ptr<MemoryPressureMonitoring> monitor_;
    QueuePowerControlling& control_;
    std::function<void(MemoryPressureLevel)> onAction_;
    bool pausedByPressure_ = false;
    // Calls posted by the monitor check it, so none reaches a coordinator that is gone.
    std::shared_ptr<MemoryPressureCoordinator*> self_ = std::make_shared<MemoryPressureCoordinator*>(this);
};

}  // namespace quillary
