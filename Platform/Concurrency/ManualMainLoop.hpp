#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Concurrency/MainQueue.hpp"

namespace platform::concurrency {

// A main loop that the thread owning it drives by hand, for tests and tools
// without a Qt event loop: MainQueue::bind(loop.poster()).
class ManualMainLoop {
public:
    ManualMainLoop();
    ManualMainLoop(const ManualMainLoop&) = delete;
    ManualMainLoop& operator=(const ManualMainLoop&) = delete;

    // Queues tasks on this loop; safe from any thread and harmless after the
    // loop is gone (the tasks are then never run).
    MainQueue::Poster poster() const;

    // Runs the tasks waiting now, in order, on the calling thread bound as the
    // interface thread, and returns how many ran. Tasks they post wait for
    // the next call. A task's exception reaches the caller.
    std::size_t runPending();

    // Runs tasks as they arrive until `done` holds, checking it after every
    // batch. Waits for tasks without spinning; false if `timeout` passed first.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    struct Tasks {
        std::mutex lock;
        std::condition_variable arrived;
        std::deque<MainQueue::Task> queue;
    };
    void requeueAtFront(std::deque<MainQueue::Task> rest);

    std::shared_ptr<Tasks> tasks_;
};

}  // namespace platform::concurrency
