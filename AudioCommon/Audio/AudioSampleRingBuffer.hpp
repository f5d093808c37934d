#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace audiocommon {

// A single-producer, single-consumer sample ring without a lock: each side
// moves only its own position, published with release ordering after the
// samples it covers. One slot stays empty, so it holds capacity − 1 samples.
class AudioSampleRingBuffer {
public:
    explicit AudioSampleRingBuffer(std::int64_t capacity);

    std::int64_t availableToRead() const;
    std::int64_t availableToWrite() const;
    // Stores what fits; returns how many were stored.
    std::int64_t write(const float* samples, std::int64_t count);
    // Copies up to `count` samples; returns how many.
    std::int64_t read(float* destination, std::int64_t count);
    // Both positions to 0; the contents stay.
    void reset();

    std::int64_t capacity() const { return capacity_; }

private:
    std::unique_ptr<float[]> buffer_;
    std::int64_t capacity_;
    std::atomic<std::int64_t> writePos_ = 0;
    std::atomic<std::int64_t> readPos_ = 0;
};

}  // namespace audiocommon
