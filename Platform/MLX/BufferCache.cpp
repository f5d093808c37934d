#include "Platform/MLX/BufferCache.hpp"

#include <bit>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

namespace platform::mlx {

namespace {

constexpr std::size_t kLargeBuffer = std::size_t{1} << 20;
constexpr std::size_t kAlignment = 64;

// Large sizes are rounded up to one of eight steps per power of two, so a
// buffer freed for one size serves requests of nearby sizes too.
std::size_t sizeClass(std::size_t bytes) {
    const std::size_t step = std::bit_floor(bytes) / 8;
    return (bytes + step - 1) / step * step;
}

std::size_t allocationSize(std::size_t bytes) {
    if (bytes >= kLargeBuffer) return sizeClass(bytes);
    return bytes == 0 ? kAlignment : (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

struct Cache {
    std::mutex lock;
    std::multimap<std::size_t, void*> buffers;
    std::size_t bytes = 0;
    std::size_t limit = std::size_t{256} << 20;

    void trimTo(std::size_t bound) {
        while (bytes > bound && !buffers.empty()) {
            const auto largest = std::prev(buffers.end());
            bytes -= largest->first;
            std::free(largest->second);
            buffers.erase(largest);
        }
    }
};

Cache& cache() {
    static Cache* shared = new Cache;  // outlives every array, static ones too
    return *shared;
}

}  // namespace

void* BufferCache::acquire(std::size_t bytes) {
    const std::size_t size = allocationSize(bytes);
    if (bytes >= kLargeBuffer) {
        Cache& shared = cache();
        std::lock_guard guard(shared.lock);
        const auto found = shared.buffers.find(size);
        if (found != shared.buffers.end()) {
            void* buffer = found->second;
            shared.buffers.erase(found);
            shared.bytes -= size;
            return buffer;
        }
    }
    void* buffer = std::aligned_alloc(kAlignment, size);
    if (buffer == nullptr) throw std::bad_alloc();
    return buffer;
}

void BufferCache::release(void* buffer, std::size_t bytes) {
    if (buffer == nullptr) return;
    if (bytes >= kLargeBuffer) {
        const std::size_t size = allocationSize(bytes);
        Cache& shared = cache();
        std::lock_guard guard(shared.lock);
        if (shared.bytes + size <= shared.limit) {
            shared.buffers.emplace(size, buffer);
            shared.bytes += size;
            return;
        }
    }
    std::free(buffer);
}

std::size_t BufferCache::cachedBytes() {
    Cache& shared = cache();
    std::lock_guard guard(shared.lock);
    return shared.bytes;
}

void BufferCache::clear() {
    Cache& shared = cache();
    std::lock_guard guard(shared.lock);
    shared.trimTo(0);
}

std::size_t BufferCache::limit() {
    Cache& shared = cache();
    std::lock_guard guard(shared.lock);
    return shared.limit;
}

std::size_t BufferCache::setLimit(std::size_t bytes) {
    Cache& shared = cache();
    std::lock_guard guard(shared.lock);
    const std::size_t before = shared.limit;
    shared.limit = bytes;
    shared.trimTo(bytes);
    return before;
}

}  // namespace platform::mlx
