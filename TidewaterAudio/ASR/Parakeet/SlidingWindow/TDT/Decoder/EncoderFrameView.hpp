#pragma once

#include <cstdint>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// Reads one encoder frame at a time from an output laid out [1, H, T] or
// [1, T, H], through whatever strides the array has.
class EncoderFrameView {
public:
    // Throws ASRError for a shape, hidden size or element type it cannot read.
    EncoderFrameView(const platform::coreml::MLMultiArray& encoderOutput, std::int64_t validLength,
                     std::int64_t expectedHiddenSize);

    std::int64_t hiddenSize() const { return hiddenSize_; }
    std::int64_t count() const { return count_; }
    std::int64_t timeAxis() const { return timeAxis_; }

    // Consecutive hidden values land `destinationStride` elements apart.
    void copyFrame(std::int64_t index, float* destination, std::int64_t destinationStride) const;

private:
    std::int64_t hiddenSize_;
    std::int64_t count_;
    platform::coreml::MLMultiArray array_;
    std::int64_t timeAxis_;
    std::int64_t hiddenAxis_;
    std::int64_t timeStride_;
    std::int64_t hiddenStride_;
    std::int64_t timeBaseOffset_;
    const float* basePointer_;
};

}  // namespace tidewater
