#include "TidewaterAudio/Shared/ProgressEmitter.hpp"

#include <algorithm>

namespace tidewater {

std::optional<double> ProgressStream::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !values_.empty() || finished_; });
    if (!values_.empty()) {
        const double value = values_.front();
        values_.pop_front();
        return value;
    }
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
}

void ProgressStream::yield(double value) {
    {
        std::lock_guard lock(mutex_);
        values_.push_back(value);
    }
    changed_.notify_all();
}

void ProgressStream::finish(std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = std::move(error);
    }
    changed_.notify_all();
}

std::shared_ptr<ProgressStream> ProgressEmitter::ensureSession() {
    std::lock_guard lock(mutex_);
    if (stream_) return stream_;
    stream_ = std::make_shared<ProgressStream>();
    stream_->yield(0.0);
    return stream_;
}

void ProgressEmitter::report(double progress) {
    std::lock_guard lock(mutex_);
    if (!stream_) return;
    stream_->yield(std::min(std::max(progress, 0.0), 1.0));
}

void ProgressEmitter::finishSession() {
    std::lock_guard lock(mutex_);
    if (!stream_) return;
    stream_->yield(1.0);
    stream_->finish(nullptr);
    stream_.reset();
}

void ProgressEmitter::failSession(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (stream_) stream_->finish(std::move(error));
    stream_.reset();
}

}  // namespace tidewater
