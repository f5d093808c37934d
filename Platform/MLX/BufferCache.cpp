#include "Platform/MLX/BufferCache.hpp"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

namespace platform::mlx {

namespace {

constexpr std::size_t kLargeBuffer = std::size_t{1} << 20;
constexpr std::size_t kAlignment = 64;
// Buffers of this size and more are mapped on their own, aligned to and
// rounded up to 2 MiB, and advised to the kernel for 2 MiB pages: the first
// touch of each fresh 4 KiB page costs a page fault (microseconds, more
// under a hypervisor), and a key-value cache growing in place touches new
// pages every few steps.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Large sizes are rounded up to one of eight steps per power of two, so a
// buffer freed for one size serves requests of nearby sizes too.
std::size_t sizeClass(std::size_t bytes) {
    const std::size_t step = std::bit_floor(bytes) / 8;
    return (bytes + step - 1) / step * step;
}

std::size_t allocationSize(std::size_t bytes) {
    if (bytes >= kLargeBuffer) {
        const std::size_t size = sizeClass(bytes);
        return size >= kHugePage ? (size + kHugePage - 1) / kHugePage * kHugePage : size;
    }
    return bytes == 0 ? kAlignment : (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

void* mapHuge(std::size_t size) {
    const std::size_t span = size + kHugePage;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    if (start + span > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), start + span - aligned - size);
    void* buffer = reinterpret_cast<void*>(aligned);
    madvise(buffer, size, MADV_HUGEPAGE);  // only advice: small pages serve as well
    return buffer;
}

// `size` is the allocation size, which tells how the buffer was made.
void freeBuffer(void* buffer, std::size_t size) {
    if (size >= kHugePage) {
        munmap(buffer, size);
    } else {
        std::free(buffer);
    }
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
            freeBuffer(largest->second, largest->first);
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
    if (size >= kHugePage) return mapHuge(size);
    void* buffer = std::aligned_alloc(kAlignment, size);
    if (buffer == nullptr) throw std::bad_alloc();
    return buffer;
}

void BufferCache::release(void* buffer, std::size_t bytes) {
    if (buffer == nullptr) return;
    const std::size_t size = allocationSize(bytes);
    if (bytes >= kLargeBuffer) {
        Cache& shared = cache();
        std::lock_guard guard(shared.lock);
        if (shared.bytes + size <= shared.limit) {
            shared.buffers.emplace(size, buffer);
            shared.bytes += size;
            return;
        }
    }
    freeBuffer(buffer, size);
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
