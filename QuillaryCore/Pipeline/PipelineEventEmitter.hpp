#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Events/EventBus.hpp"

namespace quillary {

// Hands the pipeline's events to the bus without making a run wait: emit()
// only buffers, and one forwarding thread passes the events on in the order
// they were handed over. When the bus falls behind, the oldest waiting
// progress events are given up; lifecycle events (status changes, skips, a
// full disk) are never dropped, since webhooks and notifications rely on them.
class PipelineEventEmitter {
public:
    // Progress events waiting beyond this many make room for new ones.
    static constexpr std::size_t bufferCap = 512;

    // The bus must outlive the emitter.
    explicit PipelineEventEmitter(EventBus& bus);
    // Forwards what is still buffered, then ends the forwarding thread.
    ~PipelineEventEmitter();
    PipelineEventEmitter(const PipelineEventEmitter&) = delete;
    PipelineEventEmitter& operator=(const PipelineEventEmitter&) = delete;

    // Never fails and never waits for the bus; safe from any thread.
    void emit(Event event);

private:
    void forward(EventBus& bus);
    // The oldest progress event, which is dropped first; false when none waits.
    bool dropOldestProgressEvent();

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Event> waiting_;
    std::size_t waitingProgress_ = 0;
    bool closed_ = false;
    std::jthread forwarder_;
};

}  // namespace quillary
