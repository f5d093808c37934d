#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// A pool of model input arrays by name, so that repeated predictions write
// into the same storage instead of allocating per call. Allocation failures
// are DiarizerError::memoryAllocationFailed.
class ANEMemoryOptimizer {
public:
    static constexpr std::size_t aneAlignment = 64;
    static constexpr std::int64_t aneTileSize = 16;

    platform::coreml::MLMultiArray createAlignedArray(const std::vector<std::int64_t>& shape,
                                                      platform::coreml::MLMultiArrayDataType dataType) const;
    // The pooled array for the key when its shape and type match; otherwise
    // a new zero-filled one that replaces it. Callers share and overwrite it.
    platform::coreml::MLMultiArray getPooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                                   platform::coreml::MLMultiArrayDataType dataType);
    platform::coreml::MLMultiArray initializePooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                                          platform::coreml::MLMultiArrayDataType dataType);
    void clearBufferPool();

    // Writes the values from `offset` on, zeroing the rest when `pad` is set;
    // does nothing for a destination that is not float32. Throws
    // DiarizerError::invalidArrayBounds for an offset outside the destination
    // or a destination that is not densely packed.
    void optimizedCopy(const std::vector<float>& source, platform::coreml::MLMultiArray& destination,
                       std::int64_t offset, bool pad) const;
    // A view into the source's storage; the caller keeps the source alive.
    platform::coreml::MLMultiArray createZeroCopyView(const platform::coreml::MLMultiArray& source,
                                                      const std::vector<std::int64_t>& shape, std::int64_t offset) const;

private:
    std::mutex bufferLock_;
    std::map<std::string, platform::coreml::MLMultiArray> bufferPool_;
};

// Touches the first and last element before a prediction reads the array.
void prefetchToNeuralEngine(const platform::coreml::MLMultiArray& array);

}  // namespace tidewater
