#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Events/EventMatcher.hpp"
#include "QuillaryCore/Events/EventStream.hpp"
#include "QuillaryCore/Events/SubscriptionToken.hpp"

namespace quillary {

// The in-process publish/subscribe hub. It only distributes: an event emitted
// while nobody listens is gone. Safe from any thread; emits are delivered one
// at a time, so every subscriber sees them in the order they reached the bus.
class EventBus {
public:
    static constexpr std::size_t streamBufferCapacity = 256;
    using Handler = std::function<void(const Event&)>;

    // `logStore` receives the bus's warnings.
    explicit EventBus(LogStore& logStore = LogStore::shared());
    // Ends every stream; consumers still get what was buffered.
    ~EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // The process-wide bus.
    static EventBus& shared();

    // Every matching event emitted from now on, in emit order. The stream
    // keeps the newest 256 unread events; each older one it discards is
    // logged as a warning.
    EventStream subscribe(EventMatcher matcher);

    // Never waits for a consumer. A handler that emits from inside emit has its
    // event delivered right after the current one, to every subscriber.
    void emit(const Event& event);

    // The handler runs inside emit, on the emitting thread, once per matching
    // event; it must return quickly. It may subscribe, unsubscribe or emit.
    SubscriptionToken subscribeCallback(EventMatcher matcher, Handler handler);
    // Removes a callback subscription; an unknown token is ignored.
    void unsubscribe(const SubscriptionToken& token);
    // Ends every stream and removes every subscription of both kinds.
    void reset();

    // How many stream subscriptions the bus holds, for diagnostics.
    std::size_t streamCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillary
