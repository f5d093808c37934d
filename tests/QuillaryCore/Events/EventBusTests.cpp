#include "QuillaryCore/Events/EventBus.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QuillaryCore/Events/EventType.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

namespace {

// A bus that logs into a store of its own, so its warnings can be counted.
class EventBusTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    LogStore logStore{LogStore::defaultMaxLines, LogStore::defaultMaxFileSizeBytes, dir / "logs/quillary.log"};
    EventBus bus{logStore};

    std::vector<LogLine> busWarnings() const {
        std::vector<LogLine> warnings;
        for (auto& line : logStore.snapshot()) {
            if (line.level == LogLevel::warn && line.component == "EventBus") warnings.push_back(line);
        }
        return warnings;
    }
};

Event numbered(const std::string& type, int n) { return Event(type, "s", std::to_string(n), {}); }

std::vector<std::string> drainGuids(EventStream& stream) {
    std::vector<std::string> guids;
    while (auto event = stream.tryNext()) guids.push_back(event->guid.value_or(""));
    return guids;
}

}  // namespace

TEST_F(EventBusTest, StreamGetsMatchingEventsInEmitOrder) {
    auto stream = bus.subscribe(EventMatcher::prefix("run."));
    bus.emit(numbered("run.started", 1));
    bus.emit(numbered("queue.paused", 2));
    bus.emit(numbered("run.finished", 3));
    EXPECT_EQ(drainGuids(stream), (std::vector<std::string>{"1", "3"}));
}

TEST_F(EventBusTest, EventsBeforeSubscribingAreNotDelivered) {
    bus.emit(numbered("run.started", 1));
    auto stream = bus.subscribe(EventMatcher::all());
    bus.emit(numbered("run.started", 2));
    EXPECT_EQ(drainGuids(stream), (std::vector<std::string>{"2"}));
}

TEST_F(EventBusTest, AnEventNobodyMatchesHasNoEffect) {
    auto stream = bus.subscribe(EventMatcher::exact("episode.transcribed"));
    int calls = 0;
    bus.subscribeCallback(EventMatcher::exact("run.started"), [&](const Event&) { ++calls; });
    bus.emit(numbered("queue.resumed", 1));
    EXPECT_EQ(stream.tryNext(), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(logStore.snapshot().empty());
}

TEST_F(EventBusTest, AnUnreadStreamKeepsTheNewest256AndWarnsPerDrop) {
    auto stream = bus.subscribe(EventMatcher::all());
    for (int i = 0; i < 300; ++i) bus.emit(numbered(i % 2 == 0 ? "episode.progress" : "queue.sized", i));

    const auto guids = drainGuids(stream);
    ASSERT_EQ(guids.size(), 256u);
    EXPECT_EQ(guids.front(), "44");
    EXPECT_EQ(guids.back(), "299");

    const auto warnings = busWarnings();
    ASSERT_EQ(warnings.size(), 44u);
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        const int causing = 256 + static_cast<int>(i);
        EXPECT_EQ(warnings[i].message, "EventBus: subscriber buffer full — oldest event dropped");
        EXPECT_EQ(warnings[i].context,
                  (LogContext{{"type", causing % 2 == 0 ? "episode.progress" : "queue.sized"}, {"bufferCap", "256"}}));
    }
}

TEST_F(EventBusTest, AFullStreamDoesNotAffectOtherSubscribers) {
    auto full = bus.subscribe(EventMatcher::all());
    auto reader = bus.subscribe(EventMatcher::all());
    std::size_t readerCount = 0;
    for (int i = 0; i < 260; ++i) {
        bus.emit(numbered("run.started", i));
        if (reader.tryNext()) ++readerCount;
    }
    EXPECT_EQ(readerCount, 260u);
    EXPECT_EQ(busWarnings().size(), 4u);
}

TEST_F(EventBusTest, CallbacksRunInsideEmitInOrderUntilUnsubscribed) {
    std::vector<std::string> seen;
    const auto token = bus.subscribeCallback(EventMatcher::prefix("episode."), [&](const Event& e) {
        seen.push_back(e.type);
    });
    bus.emit(Event(EventType::episodeDownloaded));
    bus.emit(Event(EventType::runStarted));
    bus.emit(Event(EventType::episodeTranscribed));
    EXPECT_EQ(seen, (std::vector<std::string>{"episode.downloaded", "episode.transcribed"}));

    bus.unsubscribe(token);
    bus.unsubscribe(token);
    bus.unsubscribe(SubscriptionToken::make());
    bus.emit(Event(EventType::episodeFailed));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EventBusTest, UnsubscribeLeavesStreamsAlone) {
    auto stream = bus.subscribe(EventMatcher::all());
    const auto token = bus.subscribeCallback(EventMatcher::all(), [](const Event&) {});
    bus.unsubscribe(token);
    bus.emit(numbered("run.started", 1));
    EXPECT_TRUE(stream.tryNext());
}

TEST_F(EventBusTest, ResetEndsStreamsAfterWhatIsBufferedAndLaterSubscriptionsWork) {
    auto stream = bus.subscribe(EventMatcher::all());
    int calls = 0;
    bus.subscribeCallback(EventMatcher::all(), [&](const Event&) { ++calls; });
    bus.emit(numbered("run.started", 1));

    std::optional<Event> blockedResult = numbered("unset", 0);
    auto waiting = bus.subscribe(EventMatcher::all());
    bus.emit(numbered("run.started", 2));
    EXPECT_TRUE(waiting.next());  // takes event 2, the next read blocks until reset
    std::jthread consumer([&] { blockedResult = waiting.next(); });

    bus.reset();
    consumer.join();
    EXPECT_EQ(blockedResult, std::nullopt);
    EXPECT_EQ(drainGuids(stream), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_EQ(bus.streamCount(), 0u);

    bus.emit(numbered("run.started", 3));
    EXPECT_EQ(calls, 2);
    auto later = bus.subscribe(EventMatcher::all());
    bus.emit(numbered("run.started", 4));
    EXPECT_EQ(drainGuids(later), (std::vector<std::string>{"4"}));
}

TEST_F(EventBusTest, ADroppedConsumerIsRemovedWithoutUnsubscribe) {
    {
        auto stream = bus.subscribe(EventMatcher::all());
        auto moved = std::move(stream);
        EXPECT_EQ(bus.streamCount(), 1u);
    }
    EXPECT_EQ(bus.streamCount(), 0u);
    for (int i = 0; i < 300; ++i) bus.emit(numbered("run.started", i));
    EXPECT_TRUE(busWarnings().empty());
}

TEST(EventBus, AStreamMayOutliveItsBus) {
    auto bus = std::make_unique<EventBus>();
    auto stream = bus->subscribe(EventMatcher::all());
    bus->emit(Event("run.started"));
    bus.reset();
    EXPECT_TRUE(stream.next());
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST_F(EventBusTest, HandlersMayCallBackIntoTheBus) {
    auto stream = bus.subscribe(EventMatcher::all());
    std::optional<EventStream> inner;
    std::vector<std::string> seen;
    bus.subscribeCallback(EventMatcher::exact("run.started"), [&](const Event&) {
        bus.emit(Event("run.finished"));
        if (!inner) inner = bus.subscribe(EventMatcher::all());
    });
    bus.subscribeCallback(EventMatcher::all(), [&](const Event& e) { seen.push_back(e.type); });

    bus.emit(Event("run.started"));
    // The nested emit reaches everybody after the event that caused it.
    EXPECT_EQ(seen, (std::vector<std::string>{"run.started", "run.finished"}));
    std::vector<std::string> streamed;
    while (auto e = stream.tryNext()) streamed.push_back(e->type);
    EXPECT_EQ(streamed, (std::vector<std::string>{"run.started", "run.finished"}));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->tryNext()->type, "run.finished");
}

TEST_F(EventBusTest, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    int calls = 0;
    bus.subscribeCallback(EventMatcher::all(), [](const Event&) { throw std::runtime_error("handler broke"); });
    bus.subscribeCallback(EventMatcher::all(), [&](const Event&) { ++calls; });
    EXPECT_NO_THROW(bus.emit(Event("run.started")));
    EXPECT_EQ(calls, 1);
    const auto lines = logStore.snapshot();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].context, (LogContext{{"type", "run.started"}, {"error", "handler broke"}}));
}

TEST_F(EventBusTest, EmitsFromManyThreadsKeepEachProducersOrder) {
    auto stream = bus.subscribe(EventMatcher::all());
    std::atomic<int> handlerCalls{0};
    bus.subscribeCallback(EventMatcher::all(), [&](const Event&) { ++handlerCalls; });
    {
        std::vector<std::jthread> producers;
        for (int p = 0; p < 4; ++p) {
            producers.emplace_back([&, p] {
                for (int i = 0; i < 50; ++i) bus.emit(Event("p" + std::to_string(p), "s", std::to_string(i), {}));
            });
        }
    }
    std::vector<int> lastSeen(4, -1);
    int total = 0;
    while (auto e = stream.tryNext()) {
        const int producer = e->type[1] - '0';
        const int n = std::stoi(*e->guid);
        EXPECT_GT(n, lastSeen[producer]);
        lastSeen[producer] = n;
        ++total;
    }
    EXPECT_EQ(total, 200);
    EXPECT_EQ(handlerCalls.load(), 200);
}

TEST(EventBus, SharedIsOneInstance) { EXPECT_EQ(&EventBus::shared(), &EventBus::shared()); }
