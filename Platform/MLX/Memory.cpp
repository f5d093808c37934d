#include "Platform/MLX/Memory.hpp"

#include <atomic>

#include "Platform/MLX/BufferCache.hpp"

namespace platform::mlx::memory {

namespace {
std::atomic<std::size_t> active{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> wiredLimitBytes{0};
}  // namespace

std::size_t activeMemory() { return active.load(); }
std::size_t peakMemory() { return peak.load(); }
void resetPeakMemory() { peak.store(active.load()); }
std::size_t cacheMemory() { return BufferCache::cachedBytes(); }
void clearCache() { BufferCache::clear(); }

std::size_t cacheLimit() { return BufferCache::limit(); }
std::size_t setCacheLimit(std::size_t bytes) { return BufferCache::setLimit(bytes); }
std::size_t wiredLimit() { return wiredLimitBytes.load(); }
std::size_t setWiredLimit(std::size_t bytes) { return wiredLimitBytes.exchange(bytes); }

std::size_t recommendedWorkingSetSize() { return 0; }

namespace detail {

void recordAllocation(std::size_t bytes) {
    const std::size_t now = active.fetch_add(bytes) + bytes;
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

void recordRelease(std::size_t bytes) { active.fetch_sub(bytes); }

}  // namespace detail

}  // namespace platform::mlx::memory
