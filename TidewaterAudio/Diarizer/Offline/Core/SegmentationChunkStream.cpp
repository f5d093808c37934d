#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationChunkStream.hpp"

#include "Platform/Concurrency/Cancellation.hpp"

namespace tidewater {

SegmentationChunkStream::YieldResult SegmentationChunkStream::yield(SegmentationChunk chunk) {
    {
        std::lock_guard guard(lock_);
        if (finished_) return YieldResult::terminated;
        chunks_.push_back(std::move(chunk));
    }
    ready_.notify_one();
    return YieldResult::enqueued;
}

void SegmentationChunkStream::finish(std::exception_ptr error) {
    {
        std::lock_guard guard(lock_);
        if (finished_) return;
        finished_ = true;
        error_ = std::move(error);
    }
    ready_.notify_all();
}

std::optional<SegmentationChunk> SegmentationChunkStream::next(std::stop_token stop) {
    std::unique_lock guard(lock_);
    ready_.wait(guard, stop, [this] { return !chunks_.empty() || finished_; });
    platform::concurrency::throwIfStopped(stop);
    if (!chunks_.empty()) {
        SegmentationChunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        return chunk;
    }
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
}

std::shared_ptr<SegmentationChunkStream> SegmentationChunkStream::of(std::vector<SegmentationChunk> chunks) {
    auto stream = std::make_shared<SegmentationChunkStream>();
    for (SegmentationChunk& chunk : chunks) stream->yield(std::move(chunk));
    stream->finish();
    return stream;
}

}  // namespace tidewater
