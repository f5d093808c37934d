#include "TidewaterAudio/Shared/MLArrayCache.hpp"

#include <algorithm>
#include <cstring>

#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {

platform::coreml::MLMultiArray MLArrayCache::getArray(const std::vector<std::int64_t>& shape,
                                                      platform::coreml::MLMultiArrayDataType dataType) {
    {
        std::lock_guard lock(mutex_);
        const auto found = cache_.find({shape, dataType});
        if (found != cache_.end() && !found->second.empty()) {
            auto array = found->second.back();
            found->second.pop_back();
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
    const Key key{array.shape(), array.dataType()};
    const auto found = cache_.find(key);
    const std::size_t pooled = found == cache_.end() ? 0 : found->second.size();
    if (pooled < maxCacheSize / std::max<std::size_t>(cache_.size(), 1)) cache_[key].push_back(std::move(array));
}

void MLArrayCache::prewarm(const std::vector<Key>& shapes) {
    if (shapes.empty()) return;
    const std::size_t perKey = shapes.size() == 1 ? 5 : std::min<std::size_t>(5, maxCacheSize / shapes.size());
    for (const auto& [shape, dataType] : shapes) {
        std::vector<platform::coreml::MLMultiArray> arrays;
        try {
            for (std::size_t i = 0; i < perKey; ++i) arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, dataType, true));
        } catch (const std::exception&) {
            // Prewarming only saves later allocations; a failure shows up on use.
            continue;
        }
        std::lock_guard lock(mutex_);
        cache_[{shape, dataType}] = std::move(arrays);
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
