#pragma once

#include <functional>
#include <memory>

#include "QuillaryCore/Memory/QueuePowerControlling.hpp"
#include "QuillaryCore/Power/BatteryPolicy.hpp"
#include "QuillaryCore/Power/PowerSupplyMonitor.hpp"

namespace quillary {

// Applies the battery policy to the queue on every power change, and resumes
// on mains only a queue that it paused itself. Used on the main thread.
class PowerCoordinator {
public:
    PowerCoordinator(std::shared_ptr<PowerSourceMonitoring> monitor, QueuePowerControlling& control,
                     std::function<BatteryPolicy()> policyProvider,
                     std::function<void(QueueAction, PowerState)> onAction);
    ~PowerCoordinator();

    void start();
    void stop();
    bool pausedByPolicy() const { return pausedByPolicy_; }

private:
    void handle(PowerState state);

    std::shared_ptr<PowerSourceMonitoring> monitor_;
    QueuePowerControlling& control_;
    std::function<BatteryPolicy()> policyProvider_;
    std::function<void(QueueAction, PowerState)> onAction_;
    bool pausedByPolicy_ = false;
    // Calls posted by the monitor check it, so none reaches a coordinator that is gone.
    std::shared_ptr<PowerCoordinator*> self_ = std::make_shared<PowerCoordinator*>(this);
};

}  // namespace quillary
