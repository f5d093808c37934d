#include "Platform/Concurrency/SerialQueue.hpp"

namespace platform::concurrency {

SerialQueue::SerialQueue() : thread_([this] { run(); }) { threadID_ = thread_.get_id(); }

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock_);
        finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == threadID_; }

void SerialQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return !tasks_.empty() || finishing_; });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace platform::concurrency
