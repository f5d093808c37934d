#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"

#include <algorithm>
#include <cstring>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

MLMultiArray ANEMemoryOptimizer::createAlignedArray(const std::vector<std::int64_t>& shape,
                                                    MLMultiArrayDataType dataType) const {
    try {
        return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
    } catch (const std::exception&) {
        throw DiarizerError(DiarizerError::Kind::memoryAllocationFailed);
    }
}

MLMultiArray ANEMemoryOptimizer::getPooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                                 MLMultiArrayDataType dataType) {
    std::lock_guard lock(bufferLock_);
    const auto found = bufferPool_.find(key);
    if (found != bufferPool_.end() && found->second.shape() == shape && found->second.dataType() == dataType) {
        return found->second;
    }
    MLMultiArray array = createAlignedArray(shape, dataType);
    bufferPool_.insert_or_assign(key, array);
    return array;
}

MLMultiArray ANEMemoryOptimizer::initializePooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                                        MLMultiArrayDataType dataType) {
    std::lock_guard lock(bufferLock_);
    MLMultiArray array = createAlignedArray(shape, dataType);
    bufferPool_.insert_or_assign(key, array);
    return array;
}

void ANEMemoryOptimizer::clearBufferPool() {
    std::lock_guard lock(bufferLock_);
    bufferPool_.clear();
}

void ANEMemoryOptimizer::optimizedCopy(const std::vector<float>& source, MLMultiArray& destination,
                                       std::int64_t offset, bool pad) const {
    if (destination.dataType() != MLMultiArrayDataType::float32) return;
    const std::int64_t count = destination.count();
    // The destination is written as one dense run, so both must hold.
    if (offset < 0 || offset > count || !destination.isContiguous())
        throw DiarizerError(DiarizerError::Kind::invalidArrayBounds);
    const std::int64_t n = std::min(count - offset, static_cast<std::int64_t>(source.size()));
    auto* target = static_cast<float*>(destination.dataPointer()) + offset;
    std::memcpy(target, source.data(), static_cast<std::size_t>(n) * sizeof(float));
    if (pad && offset + n < count)
        std::memset(target + n, 0, static_cast<std::size_t>(count - offset - n) * sizeof(float));
}

MLMultiArray ANEMemoryOptimizer::createZeroCopyView(const MLMultiArray& source, const std::vector<std::int64_t>& shape,
                                                    std::int64_t offset) const {
    const auto strides = ANEMemoryUtils::calculateOptimalStrides(shape);
    const std::int64_t extent = shape.empty() ? 1 : strides[0] * shape[0];
    std::int64_t sourceSize = 1;
    for (auto dimension : source.shape()) sourceSize *= dimension;
    if (offset < 0 || offset + extent > sourceSize) throw DiarizerError(DiarizerError::Kind::invalidArrayBounds);
    auto* start = static_cast<unsigned char*>(source.dataPointer()) +
                  offset * static_cast<std::int64_t>(ANEMemoryUtils::getElementSize(source.dataType()));
    return MLMultiArray(start, shape, source.dataType(), strides);
}

void prefetchToNeuralEngine(const MLMultiArray& array) {
    if (array.count() < 1) return;
    volatile double first = array.value(0);
    volatile double last = array.value(array.count() - 1);
    (void)first;
    (void)last;
}

}  // namespace tidewater
