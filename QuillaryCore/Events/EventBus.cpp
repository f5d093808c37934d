#include "QuillaryCore/Events/EventBus.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary {
namespace {

using Channel = platform::concurrency::BoundedChannel<Event>;
using platform::concurrency::PushResult;

struct StreamSubscription {
    std::shared_ptr<const EventMatcher> matcher;
    std::shared_ptr<Channel> channel;
};

struct CallbackSubscription {
    SubscriptionToken token;
    std::shared_ptr<const EventMatcher> matcher;
    std::shared_ptr<const EventBus::Handler> handler;
};

}  // namespace

struct EventBus::State {
    explicit State(LogStore& store) : logStore(store) {}

    LogStore& logStore;

    // Guards the subscriptions and the nested events; never held while
    // subscriber code runs.
    mutable std::mutex lock;
    std::map<std::uint64_t, StreamSubscription> streams;
    std::uint64_t nextStreamID = 0;
    std::vector<CallbackSubscription> callbacks;  // in subscription order
    std::deque<Event> nested;                     // emitted by handlers during delivery

    // Held for a whole emit, so emits from different threads deliver one at a time.
    std::mutex deliveryLock;
    std::atomic<std::thread::id> deliveringThread{std::thread::id()};

    void deliver(const Event& event);
    std::optional<Event> takeNested();
    void endStreams();
};

namespace {

// Marks the thread that is delivering, so a handler's own emit is queued
// behind the current event instead of waiting for itself.
class DeliveryMark {
public:
    explicit DeliveryMark(std::atomic<std::thread::id>& mark) : mark_(mark) { mark_ = std::this_thread::get_id(); }
    ~DeliveryMark() { mark_ = std::thread::id(); }
    DeliveryMark(const DeliveryMark&) = delete;
    DeliveryMark& operator=(const DeliveryMark&) = delete;

private:
    std::atomic<std::thread::id>& mark_;
};

void callHandler(const EventBus::Handler& handler, const Event& event, LogStore& logStore) {
    try {
        handler(event);
    } catch (const std::exception& failure) {
        Log::error("EventBus", "EventBus: subscriber handler failed",
                   {{"type", event.type}, {"error", LogRedaction::errorLogText(failure)}}, logStore);
    } catch (...) {
        Log::error("EventBus", "EventBus: subscriber handler failed", {{"type", event.type}}, logStore);
    }
}

}  // namespace

void EventBus::State::deliver(const Event& event) {
    std::vector<StreamSubscription> streamSnapshot;
    std::vector<CallbackSubscription> callbackSnapshot;
    {
        std::lock_guard guard(lock);
        streamSnapshot.reserve(streams.size());
        for (const auto& [id, subscription] : streams) streamSnapshot.push_back(subscription);
        callbackSnapshot = callbacks;
    }
    for (const auto& subscription : streamSnapshot) {
        if (!subscription.matcher->matches(event)) continue;
        // A terminated stream (its consumer is gone) is skipped silently.
        if (subscription.channel->push(event) == PushResult::dropped) {
            Log::warn("EventBus", "EventBus: subscriber buffer full — oldest event dropped",
                      {{"type", event.type}, {"bufferCap", std::to_string(streamBufferCapacity)}}, logStore);
        }
    }
    for (const auto& subscription : callbackSnapshot) {
        if (subscription.matcher->matches(event)) callHandler(*subscription.handler, event, logStore);
    }
}

std::optional<Event> EventBus::State::takeNested() {
    std::lock_guard guard(lock);
    if (nested.empty()) return std::nullopt;
    Event event = std::move(nested.front());
    nested.pop_front();
    return event;
}

void EventBus::State::endStreams() {
    std::map<std::uint64_t, StreamSubscription> ended;
    {
        std::lock_guard guard(lock);
        ended.swap(streams);
        callbacks.clear();
    }
    for (auto& [id, subscription] : ended) subscription.channel->close();
}

EventBus::EventBus(LogStore& logStore) : state_(std::make_shared<State>(logStore)) {}

EventBus::~EventBus() { state_->endStreams(); }

EventBus& EventBus::shared() {
    static EventBus bus;
    return bus;
}

EventStream EventBus::subscribe(EventMatcher matcher) {
    auto channel = std::make_shared<Channel>(streamBufferCapacity);
    std::uint64_t id = 0;
    {
        std::lock_guard guard(state_->lock);
        id = state_->nextStreamID++;
        state_->streams.emplace(id, StreamSubscription{std::make_shared<const EventMatcher>(std::move(matcher)), channel});
    }
    // Only a weak reference: a stream may outlive its bus.
    std::weak_ptr<State> weakState = state_;
    return EventStream(std::move(channel), [weakState, id] {
        if (auto state = weakState.lock()) {
            std::lock_guard guard(state->lock);
            state->streams.erase(id);
        }
    });
}

void EventBus::emit(const Event& event) {
    State& state = *state_;
    if (state.deliveringThread.load() == std::this_thread::get_id()) {
        std::lock_guard guard(state.lock);
        state.nested.push_back(event);
        return;
    }
    std::lock_guard delivery(state.deliveryLock);
    DeliveryMark mark(state.deliveringThread);
    state.deliver(event);
    while (auto nestedEvent = state.takeNested()) state.deliver(*nestedEvent);
}

SubscriptionToken EventBus::subscribeCallback(EventMatcher matcher, Handler handler) {
    CallbackSubscription subscription{SubscriptionToken::make(), std::make_shared<const EventMatcher>(std::move(matcher)),
                                      std::make_shared<const Handler>(std::move(handler))};
    std::lock_guard guard(state_->lock);
    state_->callbacks.push_back(subscription);
    return subscription.token;
}

void EventBus::unsubscribe(const SubscriptionToken& token) {
    std::lock_guard guard(state_->lock);
    std::erase_if(state_->callbacks, [&](const CallbackSubscription& s) { return s.token == token; });
}

void EventBus::reset() { state_->endStreams(); }

std::size_t EventBus::streamCount() const {
    std::lock_guard guard(state_->lock);
    return state_->streams.size();
}

}  // namespace quillary
