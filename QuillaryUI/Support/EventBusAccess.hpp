#pragma once

#include <functional>
#include <memory>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Events/EventMatcher.hpp"
#include "QuillaryCore/Events/SubscriptionToken.hpp"

namespace quillary {
class EventBus;
}

// The event bus as the interface reaches it. The bus's header stays out of
// files that include Qt's, whose `emit` keyword would swallow the bus's
// method of that name.
namespace quillary::ui::EventBusAccess {

EventBus& shared();
// A bus of its own, for tests.
std::unique_ptr<EventBus> makeBus();
void publish(EventBus& bus, const Event& event);
void publishShared(const Event& event);
// The handler runs on the emitting thread.
SubscriptionToken subscribe(EventBus& bus, EventMatcher matcher, std::function<void(const Event&)> handler);
void unsubscribe(EventBus& bus, const SubscriptionToken& token);

}  // namespace quillary::ui::EventBusAccess
