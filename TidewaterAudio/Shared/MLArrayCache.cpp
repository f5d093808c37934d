#include "TidewaterAudio/Shared/MLArrayCache.hpp"

#include <algorithm>
#include <cstring>

#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {

platform::coreml::MLMultiArray MLArrayCache::getArray(const std::vector<std::int64_t>& shape,
                                                      platform::coreml::MLMultiArrayDataType dataType) {
    {
        std::lock_guard lock(mutex_);
        auto& pool = cache_[{shape, dataType}];
        if (!pool.empty()) {
            auto array = pool.back();
            pool.pop_back();
            return array;
        }
    }
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

void MLArrayCache::returnArray(platform::coreml::MLMultiArray array) {
    if (!array.shape().empty()) {
        const auto extent = static_cast<std::size_t>(array.strides()[0] * array.shape()[0]);
        std::memset(array.dataPointer(), 0, extent * ANEMemoryUtils::getElementSize(array.dataType()));
    }
    std::lock_guard lock(mutex_);
    auto& pool = cache_[{array.shape(), array.dataType()}];
    const std::size_t limit = std::max<std::size_t>(maxCacheSize / std::max<std::size_t>(cache_.size(), 1), 1);
    if (pool.size() < limit) pool.push_back(std::move(array));
}

void MLArrayCache::prewarm(const std::vector<Key>& shapes) {
    for (const auto& [shape, dataType] : shapes) {
        try {
            returnArray(ANEMemoryUtils::createAlignedArray(shape, dataType, true));
        } catch (const std::exception&) {
            // Prewarming is an optimisation; a failed allocation shows up on use.
        }
    }
}

void MLArrayCache::clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

std::size_t MLArrayCache::pooledCount(const Key& key) {
    std::lock_guard lock(mutex_);
    const auto found = cache_.find(key);
    return found == cache_.end() ? 0 : found->second.size();
}

MLArrayCache& sharedMLArrayCache() {
    static MLArrayCache cache;
    return cache;
}

}  // namespace tidewater
