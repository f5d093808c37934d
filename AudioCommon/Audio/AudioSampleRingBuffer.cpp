#include "AudioCommon/Audio/AudioSampleRingBuffer.hpp"

#include <algorithm>
#include <cstring>

namespace audiocommon {

AudioSampleRingBuffer::AudioSampleRingBuffer(std::int64_t capacity)
    : buffer_(new float[static_cast<std::size_t>(std::max<std::int64_t>(capacity, 1))]()),
      capacity_(std::max<std::int64_t>(capacity, 0)) {}

std::int64_t AudioSampleRingBuffer::availableToRead() const {
    const std::int64_t write = writePos_.load(std::memory_order_acquire);
    const std::int64_t read = readPos_.load(std::memory_order_acquire);
    return write >= read ? write - read : write - read + capacity_;
}

std::int64_t AudioSampleRingBuffer::availableToWrite() const { return capacity_ - availableToRead() - 1; }

std::int64_t AudioSampleRingBuffer::write(const float* samples, std::int64_t count) {
    const std::int64_t k = std::min(availableToWrite(), count);
    if (k <= 0) return 0;
    const std::int64_t position = writePos_.load(std::memory_order_relaxed);
    const std::int64_t first = std::min(k, capacity_ - position);
    std::memcpy(buffer_.get() + position, samples, static_cast<std::size_t>(first) * sizeof(float));
    std::memcpy(buffer_.get(), samples + first, static_cast<std::size_t>(k - first) * sizeof(float));
    writePos_.store((position + k) % capacity_, std::memory_order_release);
    return k;
}

std::int64_t AudioSampleRingBuffer::read(float* destination, std::int64_t count) {
    const std::int64_t k = std::min(count, availableToRead());
    if (k <= 0) return 0;
    const std::int64_t position = readPos_.load(std::memory_order_relaxed);
    const std::int64_t first = std::min(k, capacity_ - position);
    std::memcpy(destination, buffer_.get() + position, static_cast<std::size_t>(first) * sizeof(float));
    std::memcpy(destination + first, buffer_.get(), static_cast<std::size_t>(k - first) * sizeof(float));
    readPos_.store((position + k) % capacity_, std::memory_order_release);
    return k;
}

void AudioSampleRingBuffer::reset() {
    writePos_.store(0, std::memory_order_release);
    readPos_.store(0, std::memory_order_release);
}

}  // namespace audiocommon
