#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace platform::concurrency {

enum class PushResult {
    enqueued,
    dropped,     // the buffer was full: the oldest value made room for this one
    terminated,  // the channel is closed: the value was not taken
};

// A buffer between one or more producers and a consumer that keeps the newest
// `capacity` values. Producers never wait: a full buffer discards its oldest
// value instead. Closing lets the consumer take what is buffered, then ends.
template <typename T>
class BoundedChannel {
public:
    explicit BoundedChannel(std::size_t capacity) : capacity_(capacity) {
        if (capacity == 0) throw std::invalid_argument("BoundedChannel needs a capacity of at least 1");
    }
    BoundedChannel(const BoundedChannel&) = delete;
    BoundedChannel& operator=(const BoundedChannel&) = delete;

    std::size_t capacity() const { return capacity_; }

    PushResult push(T value) {
        PushResult result = PushResult::enqueued;
        {
            std::lock_guard guard(lock_);
            if (closed_) return PushResult::terminated;
            if (values_.size() == capacity_) {
                values_.pop_front();
                result = PushResult::dropped;
            }
            values_.push_back(std::move(value));
        }
        ready_.notify_one();
        return result;
    }

    // Waits for the next value. Empty once the channel is closed and drained,
    // or when `stop` is requested.
    std::optional<T> pop(std::stop_token stop) {
        std::unique_lock guard(lock_);
        ready_.wait(guard, stop, [this] { return !values_.empty() || closed_; });
        return takeFront();
    }

    std::optional<T> tryPop() {
        std::lock_guard guard(lock_);
        return takeFront();
    }

    void close() {
        {
            std::lock_guard guard(lock_);
            closed_ = true;
        }
        ready_.notify_all();
    }

    bool isClosed() const {
        std::lock_guard guard(lock_);
        return closed_;
    }

private:
    std::optional<T> takeFront() {
        if (values_.empty()) return std::nullopt;
        std::optional<T> value(std::move(values_.front()));
        values_.pop_front();
        return value;
    }

    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::condition_variable_any ready_;
    std::deque<T> values_;
    bool closed_ = false;
};

}  // namespace platform::concurrency
