#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "Platform/Concurrency/BoundedChannel.hpp"
#include "QuillaryCore/Events/Event.hpp"

namespace quillary {

class EventBus;

// The consumer's end of one stream subscription of an EventBus. It ends when
// the bus is reset or destroyed, after the consumer has taken what was
// buffered. Destroying it removes the subscription from its bus.
class EventStream {
public:
    ~EventStream();
    EventStream(EventStream&& other) noexcept;
    EventStream& operator=(EventStream&& other) noexcept;
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Waits for the next event; empty once the stream has ended or `stop` is
    // requested.
    std::optional<Event> next(std::stop_token stop);
    // For consumers without a stop token of their own: waits until an event
    // comes or the stream ends.
    std::optional<Event> next();
    std::optional<Event> tryNext();

private:
    friend class EventBus;
    using Channel = platform::concurrency::BoundedChannel<Event>;
    EventStream(std::shared_ptr<Channel> channel, std::function<void()> removeFromBus);
    void release();

    std::shared_ptr<Channel> channel_;
    std::function<void()> removeFromBus_;
};

}  // namespace quillary
