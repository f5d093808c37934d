#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace audiocommon {

// A thread-safe sample store of fixed capacity that drops the oldest samples
// when full. Every operation holds the lock for its whole duration.
class AudioRingBuffer {
public:
    explicit AudioRingBuffer(std::int64_t capacity);

    void write(const std::vector<float>& samples);
    void write(const float* samples, std::int64_t count);
    // Exactly `count` samples: the oldest readable ones, then zeros.
    std::vector<float> read(std::int64_t count);
    std::int64_t available() const;

private:
    void push(float sample);

    std::vector<float> buffer_;
    std::int64_t readPos_ = 0;
    std::int64_t writePos_ = 0;
    std::int64_t count_ = 0;
    mutable std::mutex lock_;
    std::int64_t capacity_;
};

}  // namespace audiocommon
