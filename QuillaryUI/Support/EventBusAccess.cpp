#include "QuillaryUI/Support/EventBusAccess.hpp"

#include "QuillaryCore/Events/EventBus.hpp"

namespace quillary::ui::EventBusAccess {

EventBus& shared() { return EventBus::shared(); }

std::unique_ptr<EventBus> makeBus() { return std::make_unique<EventBus>(); }

void publish(EventBus& bus, const Event& event) { bus.emit(event); }

void publishShared(const Event& event) { EventBus::shared().emit(event); }

SubscriptionToken subscribe(EventBus& bus, EventMatcher matcher, std::function<void(const Event&)> handler) {
    return bus.subscribeCallback(std::move(matcher), std::move(handler));
}

void unsubscribe(EventBus& bus, const SubscriptionToken& token) { bus.unsubscribe(token); }

}  // namespace quillary::ui::EventBusAccess
