#include "QuillaryCore/Power/BatteryPolicy.hpp"

#include <gtest/gtest.h>

namespace quillary {
namespace {

TEST(BatteryPolicyDecision, FollowsTheTableForEveryPolicyStateAndActivity) {
    struct Case {
        BatteryPolicy policy;
        PowerState state;
        bool active;
        QueueAction action;
    };
    const Case cases[] = {
        {BatteryPolicy::finishThenPause, PowerState::mains, false, QueueAction::resume},
        {BatteryPolicy::finishThenPause, PowerState::mains, true, QueueAction::resume},
        {BatteryPolicy::normal, PowerState::mains, false, QueueAction::resume},
        {BatteryPolicy::normal, PowerState::mains, true, QueueAction::resume},
        {BatteryPolicy::mainsOnly, PowerState::mains, false, QueueAction::resume},
        {BatteryPolicy::mainsOnly, PowerState::mains, true, QueueAction::resume},
        {BatteryPolicy::finishThenPause, PowerState::battery, false, QueueAction::pauseNow},
        {BatteryPolicy::finishThenPause, PowerState::battery, true, QueueAction::finishThenPause},
        {BatteryPolicy::normal, PowerState::battery, false, QueueAction::keepRunning},
        {BatteryPolicy::normal, PowerState::battery, true, QueueAction::keepRunning},
        {BatteryPolicy::mainsOnly, PowerState::battery, false, QueueAction::stopAndRevert},
        {BatteryPolicy::mainsOnly, PowerState::battery, true, QueueAction::stopAndRevert},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatteryPolicyEvaluator::decide(c.policy, c.state, c.active), c.action)
            << rawValue(c.policy) << " " << rawValue(c.state) << " active=" << c.active;
    }
}

TEST(BatteryPolicyDecision, ListsThePoliciesInOrderAndFallsBackOnAnyOtherText) {
    ASSERT_EQ(allBatteryPolicies.size(), 3u);
    EXPECT_STREQ(rawValue(allBatteryPolicies[0]), "finish_then_pause");
    EXPECT_STREQ(rawValue(allBatteryPolicies[1]), "normal");
    EXPECT_STREQ(rawValue(allBatteryPolicies[2]), "mains_only");
    for (BatteryPolicy policy : allBatteryPolicies) EXPECT_EQ(batteryPolicyFromRawValue(rawValue(policy)), policy);
    EXPECT_EQ(batteryPolicyFromRawValue("Finish_Then_Pause").value_or(defaultBatteryPolicy), BatteryPolicy::finishThenPause);
    EXPECT_FALSE(batteryPolicyFromRawValue(""));
}

}  // namespace
}  // namespace quillary
