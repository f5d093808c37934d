#include "AudioCommon/Audio/AudioRingBuffer.hpp"

#include <algorithm>

namespace audiocommon {

AudioRingBuffer::AudioRingBuffer(std::int64_t capacity)
    : buffer_(static_cast<std::size_t>(std::max<std::int64_t>(capacity, 0)), 0.0f), capacity_(std::max<std::int64_t>(capacity, 0)) {}

void AudioRingBuffer::push(float sample) {
    if (count_ == capacity_) {
        readPos_ = (readPos_ + 1) % capacity_;
        --count_;
    }
    buffer_[static_cast<std::size_t>(writePos_)] = sample;
    writePos_ = (writePos_ + 1) % capacity_;
    ++count_;
}

void AudioRingBuffer::write(const std::vector<float>& samples) {
    write(samples.data(), static_cast<std::int64_t>(samples.size()));
}

void AudioRingBuffer::write(const float* samples, std::int64_t count) {
    std::lock_guard guard(lock_);
    if (capacity_ == 0) return;
    for (std::int64_t i = 0; i < count; ++i) push(samples[i]);
}

std::vector<float> AudioRingBuffer::read(std::int64_t count) {
    std::lock_guard guard(lock_);
    std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 0.0f);
    const std::int64_t taken = std::min(count, count_);
    for (std::int64_t i = 0; i < taken; ++i) {
        samples[static_cast<std::size_t>(i)] = buffer_[static_cast<std::size_t>(readPos_)];
        readPos_ = (readPos_ + 1) % capacity_;
    }
    count_ -= std::max<std::int64_t>(taken, 0);
    return samples;
}

std::int64_t AudioRingBuffer::available() const {
    std::lock_guard guard(lock_);
    return count_;
}

}  // namespace audiocommon
