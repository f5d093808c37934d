#include <gtest/gtest.h>

#include <mutex>

#include "QuillaryCore/Memory/MemoryPressureCoordinator.hpp"
#include "QuillaryCore/Memory/SystemMemoryPressureMonitor.hpp"
#include "tests/TestSupport/LogLines.hpp"
#include "tests/TestSupport/PostedCalls.hpp"

namespace quillary {
namespace {

using platform::system::MemoryPressureReading;

class FakeMonitor : public MemoryPressureMonitoring {
public:
    MemoryPressureLevel level = MemoryPressureLevel::normal;
    std::function<void(MemoryPressureLevel)> handler;
    int stops = 0;
    MemoryPressureLevel currentLevel() const override { return level; }
    void start(std::function<void(MemoryPressureLevel)> onChange) override { handler = std::move(onChange); }
    void stop() override { ++stops; }
    void report(MemoryPressureLevel next) {
        level = next;
        handler(next);
    }
};

class FakeQueue : public QueuePowerControlling {
public:
    bool running = false;
    int pauses = 0;
    int resumes = 0;
    bool isRunning() const override { return running; }
    void pause() override {
        ++pauses;
        running = false;
    }
    void resume() override {
        ++resumes;
        running = true;
    }
    void stop() override { FAIL() << "memory pressure never stops the queue"; }
};

TEST(MemoryPressureLevelRule, MapsReadingsToLevels) {
    struct Case {
        MemoryPressureReading reading;
        MemoryPressureLevel level;
    };
    using Stall = MemoryPressureReading::Stall;
    using Available = MemoryPressureReading::Available;
    const Case cases[] = {
        {{}, MemoryPressureLevel::normal},
        {{Stall{0, 0}, std::nullopt}, MemoryPressureLevel::normal},
        {{Stall{9.99, 9.99}, std::nullopt}, MemoryPressureLevel::normal},
        {{Stall{10, 0}, std::nullopt}, MemoryPressureLevel::warning},
        {{Stall{60, 9.99}, std::nullopt}, MemoryPressureLevel::warning},
        {{Stall{60, 10}, std::nullopt}, MemoryPressureLevel::critical},
        // Stall figures, when there are any, are the whole answer.
        {{Stall{0, 0}, Available{1, 100}}, MemoryPressureLevel::normal},
        {{std::nullopt, Available{10, 100}}, MemoryPressureLevel::normal},
        {{std::nullopt, Available{9, 100}}, MemoryPressureLevel::warning},
        {{std::nullopt, Available{5, 100}}, MemoryPressureLevel::warning},
        {{std::nullopt, Available{4, 100}}, MemoryPressureLevel::critical},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memoryPressureLevel(c.reading), c.level) << caseName(c.level);
    }
}

TEST(MemoryPressureCoordinatorTest, StartingAtNormalAppliesNothingAndReportsOnce) {
    testsupport::LogLines log;
    auto monitor = std::make_shared<FakeMonitor>();
    FakeQueue queue;
    std::vector<MemoryPressureLevel> reported;
    MemoryPressureCoordinator coordinator(monitor, queue, [&](MemoryPressureLevel level) { reported.push_back(level); });
    coordinator.start();

    auto lines = log.with("Memory", "MemoryPressureCoordinator applied action");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].context, (LogContext{{"level", "normal"}, {"action", "none"}, {"pausedByPressure", "false"}}));
    EXPECT_EQ(reported, std::vector<MemoryPressureLevel>{MemoryPressureLevel::normal});
}

// Each step: what the user does first, the level reported, and what follows.
TEST(MemoryPressureCoordinatorTest, PressureSequences) {
    enum class User { nothing, startsQueue, pausesQueue, resumesQueue };
    struct Step {
        User user;
        MemoryPressureLevel level;
        const char* action;
        bool pausedByPressure;
        bool runningAfter;
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    using L = MemoryPressureLevel;
    const Sequence sequences[] = {
        {"warning while idle resumes nothing later",
         {{User::nothing, L::warning, "none", false, false}, {User::nothing, L::normal, "none", false, false}}},
        {"warning, critical, normal, normal",
         {{User::startsQueue, L::warning, "pause", true, false},
          {User::nothing, L::critical, "none", true, false},
          {User::nothing, L::normal, "resume", false, true},
          {User::nothing, L::normal, "none", false, true}}},
        {"the user resumes during the pressure: paused again, resumed once",
         {{User::startsQueue, L::critical, "pause", true, false},
          {User::resumesQueue, L::warning, "pause", true, false},
          {User::nothing, L::normal, "resume", false, true}}},
        {"a queue the user paused stays paused",
         {{User::pausesQueue, L::warning, "none", false, false}, {User::nothing, L::normal, "none", false, false}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        auto monitor = std::make_shared<FakeMonitor>();
        FakeQueue queue;
        MemoryPressureCoordinator coordinator(monitor, queue, {});
        coordinator.start();
        for (const Step& step : sequence.steps) {
            if (step.user == User::startsQueue || step.user == User::resumesQueue) queue.running = true;
            if (step.user == User::pausesQueue) queue.running = false;
            testsupport::LogLines log;
            monitor->report(step.level);
            auto lines = log.with("Memory", "MemoryPressureCoordinator applied action");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(testsupport::LogLines::value(lines[0], "level"), caseName(step.level));
            EXPECT_EQ(testsupport::LogLines::value(lines[0], "action"), step.action);
            EXPECT_EQ(coordinator.pausedByPressure(), step.pausedByPressure);
            EXPECT_EQ(testsupport::LogLines::value(lines[0], "pausedByPressure"), step.pausedByPressure ? "true" : "false");
            EXPECT_EQ(queue.running, step.runningAfter);
        }
    }
}

TEST(MemoryPressureCoordinatorTest, StopLeavesAPausedQueuePaused) {
    auto monitor = std::make_shared<FakeMonitor>();
    FakeQueue queue;
    queue.running = true;
    MemoryPressureCoordinator coordinator(monitor, queue, {});
    coordinator.start();
    monitor->report(MemoryPressureLevel::warning);
    coordinator.stop();
    EXPECT_EQ(monitor->stops, 1);
    EXPECT_TRUE(coordinator.pausedByPressure());
    EXPECT_EQ(queue.resumes, 0);
}

using testsupport::PostedCalls;

// Hands out one scripted reading per read, then repeats the last.
class ScriptedReadings {
public:
    explicit ScriptedReadings(std::vector<MemoryPressureReading> readings) : readings_(std::move(readings)) {}
    MemoryPressureReading next() {
        std::lock_guard guard(lock_);
        if (index_ + 1 < readings_.size()) return readings_[index_++];
        return readings_.back();
    }

private:
    std::mutex lock_;
    std::vector<MemoryPressureReading> readings_;
    std::size_t index_ = 0;
};

TEST(SystemMemoryPressureMonitorTest, ReportsEachChangeOfLevelOnTheMainThread) {
    using Stall = MemoryPressureReading::Stall;
    ScriptedReadings readings({{Stall{0, 0}, std::nullopt},
                               {Stall{20, 0}, std::nullopt},
                               {Stall{25, 1}, std::nullopt},
                               {Stall{30, 15}, std::nullopt},
                               {Stall{1, 0}, std::nullopt}});
    PostedCalls main;
    testsupport::LogLines log;
    SystemMemoryPressureMonitor monitor([&](std::function<void()> call) { main.post(std::move(call)); },
                                        [&] { return readings.next(); }, std::chrono::milliseconds(1));
    EXPECT_EQ(monitor.currentLevel(), MemoryPressureLevel::normal);
    std::vector<MemoryPressureLevel> seen;
    monitor.start([&](MemoryPressureLevel level) { seen.push_back(level); });
    for (int change = 0; change < 3; ++change) main.runNext();
    monitor.stop();

    // The second warning reading is no change, so it is not reported.
    EXPECT_EQ(seen, (std::vector<MemoryPressureLevel>{MemoryPressureLevel::warning, MemoryPressureLevel::critical,
                                                      MemoryPressureLevel::normal}));
    EXPECT_EQ(monitor.currentLevel(), MemoryPressureLevel::normal);
    EXPECT_EQ(log.with("Memory", "MemoryPressureMonitor: pressure changed").size(), 3u);
}

}  // namespace
}  // namespace quillary
