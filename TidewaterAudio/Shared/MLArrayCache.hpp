#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"

namespace tidewater {

// Reusable model input arrays by shape and element type. Safe from any thread.
class MLArrayCache {
public:
    using Key = std::pair<std::vector<std::int64_t>, platform::coreml::MLMultiArrayDataType>;
    static constexpr std::size_t maxCacheSize = 100;

    // A pooled array, else a new zero-filled aligned one.
    platform::coreml::MLMultiArray getArray(const std::vector<std::int64_t>& shape,
                                            platform::coreml::MLMultiArrayDataType dataType);
    // Zero-fills the array and keeps it while its pool has room.
    void returnArray(platform::coreml::MLMultiArray array);
    void prewarm(const std::vector<Key>& shapes);
    void clear();
    std::size_t pooledCount(const Key& key);

private:
    std::mutex mutex_;
    std::map<Key, std::vector<platform::coreml::MLMultiArray>> cache_;
};

MLArrayCache& sharedMLArrayCache();

}  // namespace tidewater
