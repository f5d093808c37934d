#pragma once

#include <array>
#include <optional>
#include <string>

namespace quillary {

enum class PowerState { mains, battery };
enum class BatteryPolicy { finishThenPause, normal, mainsOnly };
// Every policy, in the order the battery card lists them.
inline constexpr std::array<BatteryPolicy, 3> allBatteryPolicies{BatteryPolicy::finishThenPause, BatteryPolicy::normal,
                                                                BatteryPolicy::mainsOnly};
// What an unreadable `battery_policy` stands for.
inline constexpr BatteryPolicy defaultBatteryPolicy = BatteryPolicy::finishThenPause;
enum class QueueAction { resume, keepRunning, finishThenPause, pauseNow, stopAndRevert };

// "mains", "battery"
const char* rawValue(PowerState state);
// "finish_then_pause", "normal", "mains_only"
const char* rawValue(BatteryPolicy policy);
std::optional<BatteryPolicy> batteryPolicyFromRawValue(const std::string& text);
// The case name, as logged: "finishThenPause".
const char* caseName(QueueAction action);

namespace BatteryPolicyEvaluator {
// On mains always resume; on battery what the policy says, finishing the
// active item first when there is one.
QueueAction decide(BatteryPolicy policy, PowerState powerState, bool hasActiveItem);
}  // namespace BatteryPolicyEvaluator

}  // namespace quillary
