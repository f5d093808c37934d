#include "QuillaryCore/Memory/MemoryPressureCoordinator.hpp"

#include <string>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {

MemoryPressureCoordinator::MemoryPressureCoordinator(std::shared_ptr<MemoryPressureMonitoring> monitor,
                                                     QueuePowerControlling& control,
                                                     std::function<void(MemoryPressureLevel)> onAction)
    : monitor_(std::move(monitor)), control_(control), onAction_(std::move(onAction)) {}

MemoryPressureCoordinator::~MemoryPressureCoordinator() { stop(); }

void MemoryPressureCoordinator::start() {
    std::weak_ptr<MemoryPressureCoordinator*> weak = self_;
    monitor_->start([weak](MemoryPressureLevel level) {
        if (auto self = weak.lock()) (*self)->handle(level);
    });
    handle(monitor_->currentLevel());
}

void MemoryPressureCoordinator::stop() { monitor_->stop(); }

void MemoryPressureCoordinator::handle(MemoryPressureLevel level) {
    std::string action = "none";
    if (level == MemoryPressureLevel::normal) {
        if (pausedByPressure_) {
            control_.resume();
            pausedByPressure_ = false;
            action = "resume";
        }
    } else if (control_.isRunning()) {
        control_.pause();
        pausedByPressure_ = true;
        action = "pause";
    }
    Log::info("Memory", "MemoryPressureCoordinator applied action",
              {{"level", caseName(level)}, {"action", action}, {"pausedByPressure", pausedByPressure_ ? "true" : "false"}});
    if (onAction_) onAction_(level);
}

}  // namespace quillary
