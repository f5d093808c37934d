#include "QuillaryCore/Pipeline/PipelineEventEmitter.hpp"

#include <algorithm>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventType.hpp"

namespace quillary {
namespace {

bool isProgress(const Event& event) { return event.type == EventType::episodeProgress; }

}  // namespace

PipelineEventEmitter::PipelineEventEmitter(EventBus& bus)
    : forwarder_([this, &bus] { forward(bus); }) {}

PipelineEventEmitter::~PipelineEventEmitter() {
    {
        std::lock_guard guard(lock_);
        closed_ = true;
    }
    ready_.notify_all();
    forwarder_.join();
}

void PipelineEventEmitter::emit(Event event) {
    const std::string type = event.type;
    bool dropped = false;
    {
        std::lock_guard guard(lock_);
        if (closed_) return;
        if (isProgress(event)) ++waitingProgress_;
        waiting_.push_back(std::move(event));
        if (waitingProgress_ > bufferCap) dropped = dropOldestProgressEvent();
    }
    ready_.notify_one();
    if (dropped) {
        Log::warn("Pipeline", "Pipeline emitter buffer full — oldest event dropped (consumer starved)",
                  {{"type", type}, {"bufferCap", std::to_string(bufferCap)}});
    }
}

bool PipelineEventEmitter::dropOldestProgressEvent() {
    auto oldest = std::find_if(waiting_.begin(), waiting_.end(), isProgress);
    if (oldest == waiting_.end()) return false;
    waiting_.erase(oldest);
    --waitingProgress_;
    return true;
}

void PipelineEventEmitter::forward(EventBus& bus) {
    for (;;) {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [this] { return !waiting_.empty() || closed_; });
        if (waiting_.empty()) return;
        Event next = std::move(waiting_.front());
        waiting_.pop_front();
        if (isProgress(next)) --waitingProgress_;
        guard.unlock();
        bus.emit(next);
    }
}

}  // namespace quillary
