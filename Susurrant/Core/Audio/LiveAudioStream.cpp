#include "Susurrant/Core/Audio/LiveAudioStream.hpp"

namespace susurrant {

LiveAudioChannel::LiveAudioChannel(Termination termination) : termination_(std::move(termination)) {}

void LiveAudioChannel::yield(std::vector<float> samples) {
    {
        std::lock_guard guard(lock_);
        if (finished_) return;
        blocks_.push_back(std::move(samples));
    }
    ready_.notify_one();
}

void LiveAudioChannel::finish(std::exception_ptr error) {
    {
        std::lock_guard guard(lock_);
        if (finished_) return;
        finished_ = true;
        error_ = error;
    }
    ready_.notify_all();
    // Outside the lock: stopping the capture waits for the device's last
    // block, which may be yielding right now.
    std::call_once(terminated_, [this] {
        if (termination_) termination_();
    });
}

std::optional<std::vector<float>> LiveAudioChannel::next(std::stop_token stop) {
    std::unique_lock guard(lock_);
    ready_.wait(guard, stop, [this] { return !blocks_.empty() || finished_; });
    if (!blocks_.empty()) {
        std::vector<float> block = std::move(blocks_.front());
        blocks_.pop_front();
        return block;
    }
    if (finished_ && error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::nullopt;
}

}  // namespace susurrant
