#include "QuillaryPro/Integrations/IntegrationDispatcher.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <gtest/gtest.h>

#include "tests/TestSupport/LogLines.hpp"

namespace quillary::pro {
namespace {

using namespace std::chrono_literals;

Settings notion(bool enabled, bool autoPush) {
    Settings settings;
    settings.notionEnabled = enabled;
    settings.notionAutoPush = autoPush;
    return settings;
}

Event transcribed(std::optional<std::string> guid) {
    return Event("episode.transcribed", "rivers", std::move(guid), {});
}

// Settings handed out one per event, in order; the pushes it saw. Each
// scenario ends with an event whose push the test waits for.
class Recorder {
public:
    explicit Recorder(std::deque<Settings> perEvent) : perEvent_(std::move(perEvent)) {}

    Settings next() {
        std::lock_guard held(lock_);
        Settings settings = perEvent_.front();
        if (perEvent_.size() > 1) perEvent_.pop_front();
        return settings;
    }
    void push(const std::string& guid, const Settings&) {
        std::lock_guard held(lock_);
        pushed_.push_back(guid);
        changed_.notify_all();
    }
    // Only as a guard against a hang; the tests assert on what was pushed.
    std::vector<std::string> awaitPushOf(const std::string& guid) {
        std::unique_lock held(lock_);
        changed_.wait_for(held, 60s, [&] { return !pushed_.empty() && pushed_.back() == guid; });
        return pushed_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Settings> perEvent_;
    std::vector<std::string> pushed_;
};

TEST(IntegrationDispatcher, PushesOnlyWithBothSwitchesOnAndAGuidReadPerEvent) {
    EventBus bus;
    testsupport::LogLines logs;
    Recorder recorder({notion(true, false), notion(false, true), notion(true, true), notion(true, true),
                       notion(true, true), notion(true, true)});
    IntegrationDispatcher dispatcher(
        bus, [&recorder] { return recorder.next(); },
        [&recorder](const std::string& guid, const Settings& settings) { recorder.push(guid, settings); });
    dispatcher.start();
    bus.emit(transcribed("auto-push-off"));
    bus.emit(transcribed("notion-off"));
    bus.emit(transcribed(std::nullopt));
    bus.emit(Event("episode.failed", "rivers", "other-type", {}));
    bus.emit(transcribed("first"));
    bus.emit(transcribed("second"));
    EXPECT_EQ(recorder.awaitPushOf("second"), (std::vector<std::string>{"first", "second"}));
    const auto gatedIn = logs.with("Integrations", "auto-push: episode.transcribed gated in");
    ASSERT_EQ(gatedIn.size(), 2u);
    EXPECT_EQ(testsupport::LogLines::value(gatedIn[0], "guid"), "first");
}

TEST(IntegrationDispatcher, OneListenerPerStartAndNoneAfterStop) {
    EventBus bus;
    Recorder recorder({notion(true, true)});
    IntegrationDispatcher dispatcher(
        bus, [&recorder] { return recorder.next(); },
        [&recorder](const std::string& guid, const Settings& settings) { recorder.push(guid, settings); });
    dispatcher.start();
    dispatcher.start();
    EXPECT_EQ(bus.streamCount(), 1u);
    bus.emit(transcribed("once"));
    EXPECT_EQ(recorder.awaitPushOf("once"), (std::vector<std::string>{"once"}));

    dispatcher.stop();
    EXPECT_FALSE(dispatcher.isStarted());
    EXPECT_EQ(bus.streamCount(), 0u);
    bus.emit(transcribed("while-stopped"));

    // A new window's start listens again; what came while stopped is gone.
    dispatcher.start();
    EXPECT_EQ(bus.streamCount(), 1u);
    bus.emit(transcribed("again"));
    EXPECT_EQ(recorder.awaitPushOf("again"), (std::vector<std::string>{"once", "again"}));
}

}  // namespace
}  // namespace quillary::pro
