#include "QuillaryCore/Power/BatteryPolicy.hpp"

namespace quillary {

const char* rawValue(PowerState state) { return state == PowerState::battery ? "battery" : "mains"; }

const char* rawValue(BatteryPolicy policy) {
    switch (policy) {
        case BatteryPolicy::finishThenPause: return "finish_then_pause";
        case BatteryPolicy::normal: return "normal";
        case BatteryPolicy::mainsOnly: return "mains_only";
    }
    return "finish_then_pause";
}

std::optional<BatteryPolicy> batteryPolicyFromRawValue(const std::string& text) {
    if (text == "finish_then_pause") return BatteryPolicy::finishThenPause;
    if (text == "normal") return BatteryPolicy::normal;
    if (text == "mains_only") return BatteryPolicy::mainsOnly;
    return std::nullopt;
}

const char* caseName(QueueAction action) {
    switch (action) {
        case QueueAction::resume: return "resume";
        case QueueAction::keepRunning: return "keepRunning";
        case QueueAction::finishThenPause: return "finishThenPause";
        case QueueAction::pauseNow: return "pauseNow";
        case QueueAction::stopAndRevert: return "stopAndRevert";
    }
    return "resume";
}

namespace BatteryPolicyEvaluator {

QueueAction decide(BatteryPolicy policy, PowerState powerState, bool hasActiveItem) {
    if (powerState == PowerState::mains) return QueueAction::resume;
    switch (policy) {
        case BatteryPolicy::normal: return QueueAction::keepRunning;
        case BatteryPolicy::mainsOnly: return QueueAction::stopAndRevert;
        case BatteryPolicy::finishThenPause: break;
    }
    return hasActiveItem ? QueueAction::finishThenPause : QueueAction::pauseNow;
}

}  // namespace BatteryPolicyEvaluator
}  // namespace quillary
