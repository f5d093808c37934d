#include "QuillaryCore/Pipeline/PipelineEventEmitter.hpp"

#include <latch>

#include <gtest/gtest.h>

#include "QuillaryCore/Events/EventType.hpp"
#include "tests/QuillaryCore/Pipeline/PipelineFakes.hpp"

using namespace quillary;

namespace {

Event progress(int number) {
    return Event(EventType::episodeProgress, "show", "g" + std::to_string(number), {{"fraction", 0.5}});
}

// A bus whose first delivery blocks until released, so the emitter's
// forwarding thread stalls with everything else still buffered.
struct StalledBus {
    EventBus bus;
    std::latch entered{1};
    std::latch release{1};
    std::vector<Event> received;
    SubscriptionToken token = bus.subscribeCallback(EventMatcher::all(), [this](const Event& event) {
        if (received.empty()) {
            entered.count_down();
            release.wait();
        }
        received.push_back(event);
    });
};

TEST(PipelineEventEmitterTest, StarvedBufferDropsOldestProgressWithOneWarning) {
    StalledBus stalled;
    {
        PipelineEventEmitter emitter(stalled.bus);
        emitter.emit(progress(0));
        stalled.entered.wait();
        for (int number = 1; number <= 513; ++number) emitter.emit(progress(number));
        stalled.release.count_down();
    }
    ASSERT_EQ(stalled.received.size(), 513u);
    EXPECT_EQ(stalled.received[0].guid, "g0");
    EXPECT_EQ(stalled.received[1].guid, "g2");
    EXPECT_EQ(stalled.received.back().guid, "g513");
    int warnings = 0;
    for (const auto& line : LogStore::shared().snapshot()) {
        if (line.message == "Pipeline emitter buffer full — oldest event dropped (consumer starved)") ++warnings;
    }
    EXPECT_GE(warnings, 1);
}

TEST(PipelineEventEmitterTest, LifecycleEventsAreNeverDroppedAndKeepTheirOrder) {
    StalledBus stalled;
    {
        PipelineEventEmitter emitter(stalled.bus);
        emitter.emit(progress(0));
        stalled.entered.wait();
        for (int number = 1; number <= 1200; ++number) {
            emitter.emit(progress(number));
            if (number % 100 == 0) {
                emitter.emit(Event(EventType::episodeTranscribed, "show", "done" + std::to_string(number)));
            }
        }
        stalled.release.count_down();
    }
    std::vector<std::string> lifecycle;
    std::size_t progressCount = 0;
    for (const auto& event : stalled.received) {
        if (event.type == EventType::episodeTranscribed) lifecycle.push_back(*event.guid);
        else ++progressCount;
    }
    ASSERT_EQ(lifecycle.size(), 12u);
    EXPECT_EQ(lifecycle.front(), "done100");
    EXPECT_EQ(lifecycle.back(), "done1200");
    EXPECT_EQ(progressCount, 1 + PipelineEventEmitter::bufferCap);
}

}  // namespace
