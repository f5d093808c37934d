#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace platform::concurrency {

// Runs tasks one at a time, in the order they were submitted, on a thread of
// its own. Destruction finishes the queued tasks, then joins the thread.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues the task and returns at once. The task must not throw: nobody is
    // there to catch it, so an escaping exception ends the program.
    void async(std::function<void()> task);

    // Queues the task, waits for it and returns its result or rethrows its
    // exception. Called from a task of this queue, it runs the task in place,
    // since waiting for the queue from inside it would never end.
    template <typename Task>
    std::invoke_result_t<Task> sync(Task task) {
        if (isCurrent()) return task();
        using Result = std::invoke_result_t<Task>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        async([packaged] { (*packaged)(); });
        return result.get();
    }

    // Whether the calling thread is this queue's thread.
    bool isCurrent() const;

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool finishing_ = false;
    std::thread::id threadID_;
    std::jthread thread_;
};

}  // namespace platform::concurrency
