#include "Platform/Concurrency/ManualMainLoop.hpp"

#include <iterator>
#include <utility>

#include "Platform/Concurrency/InterfaceThread.hpp"

namespace platform::concurrency {

ManualMainLoop::ManualMainLoop() : tasks_(std::make_shared<Tasks>()) {}

MainQueue::Poster ManualMainLoop::poster() const {
    return [tasks = tasks_](MainQueue::Task task) {
        {
            std::lock_guard guard(tasks->lock);
            tasks->queue.push_back(std::move(task));
        }
        tasks->arrived.notify_all();
    };
}

std::size_t ManualMainLoop::runPending() {
    std::deque<MainQueue::Task> batch;
    {
        std::lock_guard guard(tasks_->lock);
        batch.swap(tasks_->queue);
    }
    std::size_t ran = 0;
    // The posted tasks are the interface's work; the driver's own code between
    // batches is the test's.
    const InterfaceThread::Binding binding;
    while (!batch.empty()) {
        MainQueue::Task task = std::move(batch.front());
        batch.pop_front();
        try {
            task();
        } catch (...) {
            requeueAtFront(std::move(batch));
            throw;
        }
        ++ran;
    }
    return ran;
}

// A task that throws hands its error to the driver; the tasks after it stay queued.
void ManualMainLoop::requeueAtFront(std::deque<MainQueue::Task> rest) {
    std::lock_guard guard(tasks_->lock);
    tasks_->queue.insert(tasks_->queue.begin(), std::make_move_iterator(rest.begin()),
                         std::make_move_iterator(rest.end()));
}

bool ManualMainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPending();
        if (done()) return true;
        std::unique_lock guard(tasks_->lock);
        if (!tasks_->arrived.wait_until(guard, deadline, [this] { return !tasks_->queue.empty(); })) {
            guard.unlock();
            return done();
        }
    }
}

}  // namespace platform::concurrency
