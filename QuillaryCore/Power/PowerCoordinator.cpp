#include "QuillaryCore/Power/PowerCoordinator.hpp"

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {

PowerCoordinator::PowerCoordinator(std::shared_ptr<PowerSourceMonitoring> monitor, QueuePowerControlling& control,
                                   std::function<BatteryPolicy()> policyProvider,
                                   std::function<void(QueueAction, PowerState)> onAction)
    : monitor_(std::move(monitor)),
      control_(control),
      policyProvider_(std::move(policyProvider)),
      onAction_(std::move(onAction)) {}

PowerCoordinator::~PowerCoordinator() { stop(); }

void PowerCoordinator::start() {
    std::weak_ptr<PowerCoordinator*> weak = self_;
    monitor_->start([weak](PowerState state) {
        if (auto self = weak.lock()) (*self)->handle(state);
    });
    handle(monitor_->currentState());
}

void PowerCoordinator::stop() { monitor_->stop(); }

void PowerCoordinator::handle(PowerState state) {
    const BatteryPolicy policy = policyProvider_();
    const QueueAction action = BatteryPolicyEvaluator::decide(policy, state, control_.isRunning());
    switch (action) {
        case QueueAction::resume:
            if (pausedByPolicy_) {
                control_.resume();
                pausedByPolicy_ = false;
            }
            break;
        case QueueAction::keepRunning: break;
        case QueueAction::finishThenPause:
        case QueueAction::pauseNow:
            if (control_.isRunning()) {
                control_.pause();
                pausedByPolicy_ = true;
            }
            break;
        case QueueAction::stopAndRevert:
            if (control_.isRunning()) {
                control_.stop();
                pausedByPolicy_ = true;
            }
            break;
    }
    Log::info("Power", "PowerCoordinator applied action",
              {{"state", rawValue(state)},
               {"policy", rawValue(policy)},
               {"action", caseName(action)},
               {"pausedByPolicy", pausedByPolicy_ ? "true" : "false"}});
    if (onAction_) onAction_(action, state);
}

}  // namespace quillary
