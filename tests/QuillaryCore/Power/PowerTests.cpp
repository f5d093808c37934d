#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Power/PowerCoordinator.hpp"
#include "QuillaryCore/Power/PowerSupplyMonitor.hpp"
#include "tests/TestSupport/PostedCalls.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::writeFile;

namespace {

using testsupport::PostedCalls;

class FakeMonitor : public PowerSourceMonitoring {
public:
    PowerState state = PowerState::mains;
    std::function<void(PowerState)> handler;
    PowerState currentState() const override { return state; }
    void start(std::function<void(PowerState)> onChange) override { handler = std::move(onChange); }
    void stop() override {}
    void report(PowerState next) {
        state = next;
        handler(next);
    }
};

class FakeQueue : public QueuePowerControlling {
public:
    bool running = true;
    int pauses = 0;
    int resumes = 0;
    int stops = 0;
    bool isRunning() const override { return running; }
    void pause() override {
        ++pauses;
        running = false;
    }
    void resume() override {
        ++resumes;
        running = true;
    }
    void stop() override {
        ++stops;
        running = false;
    }
};

std::string lastAppliedAction() {
    auto lines = LogStore::shared().snapshot();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->message == "PowerCoordinator applied action") return line->context[2].second;
    }
    return "";
}

}  // namespace

TEST(PowerSupplyMonitor, ReportsChangesOnTheMainQueue) {
    testsupport::TempDir sysfs;
    writeFile(sysfs / "class/power_supply/AC/type", "Mains\n");
    writeFile(sysfs / "class/power_supply/AC/online", "1\n");
    writeFile(sysfs / "class/power_supply/BAT0/type", "Battery\n");
    writeFile(sysfs / "class/power_supply/BAT0/status", "Charging\n");
    PostedCalls main;
    bool lowPowerCounts = false;
    PowerSupplyMonitor monitor([&](std::function<void()> call) { main.post(std::move(call)); },
                               [&] { return lowPowerCounts; }, sysfs.path(), std::chrono::milliseconds(20));
    EXPECT_EQ(monitor.currentState(), PowerState::mains);

    std::vector<PowerState> reported;
    monitor.start([&](PowerState state) { reported.push_back(state); });
    writeFile(sysfs / "class/power_supply/AC/online", "0\n");
    writeFile(sysfs / "class/power_supply/BAT0/status", "Discharging\n");
    main.runNext();
    EXPECT_EQ(reported, std::vector<PowerState>{PowerState::battery});

    writeFile(sysfs / "class/power_supply/AC/online", "1\n");
    main.runNext();
    EXPECT_EQ(reported.back(), PowerState::mains);
    monitor.stop();

    writeFile(sysfs / "firmware/acpi/platform_profile", "low-power\n");
    EXPECT_EQ(monitor.currentState(), PowerState::mains);
    lowPowerCounts = true;
    EXPECT_EQ(monitor.currentState(), PowerState::battery);
}

TEST(PowerCoordinator, ResumesOnlyWhatItPaused) {
    auto monitor = std::make_shared<FakeMonitor>();
    FakeQueue queue;
    BatteryPolicy policy = BatteryPolicy::mainsOnly;
    std::vector<QueueAction> actions;
    PowerCoordinator coordinator(monitor, queue, [&] { return policy; },
                                 [&](QueueAction action, PowerState) { actions.push_back(action); });
    coordinator.start();
    EXPECT_EQ(actions, std::vector<QueueAction>{QueueAction::resume});
    EXPECT_EQ(queue.resumes, 0);

    monitor->report(PowerState::battery);
    EXPECT_EQ(queue.stops, 1);
    EXPECT_TRUE(coordinator.pausedByPolicy());
    monitor->report(PowerState::mains);
    monitor->report(PowerState::mains);
    EXPECT_EQ(queue.resumes, 1);
    EXPECT_FALSE(coordinator.pausedByPolicy());

    policy = BatteryPolicy::normal;
    monitor->report(PowerState::battery);
    EXPECT_EQ(lastAppliedAction(), "keepRunning");
    EXPECT_TRUE(queue.running);
}

TEST(PowerCoordinator, AQueueTheUserPausedStaysPaused) {
    auto monitor = std::make_shared<FakeMonitor>();
    FakeQueue queue;
    queue.running = false;
    PowerCoordinator coordinator(monitor, queue, [] { return BatteryPolicy::finishThenPause; }, {});
    coordinator.start();
    monitor->report(PowerState::battery);
    EXPECT_EQ(lastAppliedAction(), "pauseNow");
    EXPECT_EQ(queue.pauses, 0);
    EXPECT_FALSE(coordinator.pausedByPolicy());
    monitor->report(PowerState::mains);
    EXPECT_EQ(queue.resumes, 0);

    queue.running = true;
    monitor->report(PowerState::battery);
    EXPECT_EQ(lastAppliedAction(), "finishThenPause");
    EXPECT_EQ(queue.pauses, 1);
}

TEST(BatteryPolicy, TextsAndDecisions) {
    EXPECT_EQ(batteryPolicyFromRawValue("mains_only"), BatteryPolicy::mainsOnly);
    EXPECT_FALSE(batteryPolicyFromRawValue("Mains_Only"));
    EXPECT_STREQ(rawValue(BatteryPolicy::finishThenPause), "finish_then_pause");
    EXPECT_EQ(BatteryPolicyEvaluator::decide(BatteryPolicy::mainsOnly, PowerState::mains, false), QueueAction::resume);
}
