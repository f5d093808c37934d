#include "QuillaryCore/Events/EventStream.hpp"

#include <utility>

namespace quillary {

EventStream::EventStream(std::shared_ptr<Channel> channel, std::function<void()> removeFromBus)
    : channel_(std::move(channel)), removeFromBus_(std::move(removeFromBus)) {}

EventStream::~EventStream() { release(); }

EventStream::EventStream(EventStream&& other) noexcept
    : channel_(std::move(other.channel_)), removeFromBus_(std::exchange(other.removeFromBus_, nullptr)) {}

EventStream& EventStream::operator=(EventStream&& other) noexcept {
    if (this != &other) {
        release();
        channel_ = std::move(other.channel_);
        removeFromBus_ = std::exchange(other.removeFromBus_, nullptr);
    }
    return *this;
}

std::optional<Event> EventStream::next(std::stop_token stop) {
    if (!channel_) return std::nullopt;
    return channel_->pop(std::move(stop));
}

std::optional<Event> EventStream::next() { return next(std::stop_token()); }

std::optional<Event> EventStream::tryNext() {
    if (!channel_) return std::nullopt;
    return channel_->tryPop();
}

void EventStream::release() {
    if (channel_) channel_->close();
    channel_.reset();
    if (removeFromBus_) std::exchange(removeFromBus_, nullptr)();
}

}  // namespace quillary
