#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "TidewaterAudio/Diarizer/Offline/Core/SegmentationChunk.hpp"

namespace tidewater {

// The unbounded channel from the segmentation stage to the embedding stage.
// The producer never waits; finishing it, normally or with an error, lets
// the consumer take what is buffered and then ends it.
class SegmentationChunkStream {
public:
    enum class YieldResult { enqueued, terminated };

    YieldResult yield(SegmentationChunk chunk);
    // Only the first finish counts.
    void finish(std::exception_ptr error = nullptr);

    // The next chunk; nothing once finished and drained; the finishing error
    // is thrown after the buffered chunks. CancelledError when `stop` is requested.
    std::optional<SegmentationChunk> next(std::stop_token stop = {});

    // A finished stream holding the given chunks.
    static std::shared_ptr<SegmentationChunkStream> of(std::vector<SegmentationChunk> chunks);

private:
    std::mutex lock_;
    std::condition_variable_any ready_;
    std::deque<SegmentationChunk> chunks_;
    bool finished_ = false;
    std::exception_ptr error_;
};

}  // namespace tidewater
