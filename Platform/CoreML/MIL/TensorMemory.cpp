#include "Platform/CoreML/MIL/TensorMemory.hpp"

#include <bit>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::coreml {

namespace {

// From this size the C library maps fresh pages for each block (and faults
// them in again on every operation), so blocks this large are kept here.
constexpr std::size_t largeBlock = std::size_t{64} << 10;
constexpr std::size_t keptLimit = std::size_t{256} << 20;
constexpr std::size_t alignment = 64;

// Large sizes are rounded up to one of eight steps per power of two, so a
// block freed for one size serves requests of nearby sizes too.
std::size_t sizeClass(std::size_t bytes) {
    const std::size_t step = std::bit_floor(bytes) / 8;
    return (bytes + step - 1) / step * step;
}

struct Pool {
    std::mutex lock;
    std::multimap<std::size_t, void*> blocks;
    std::size_t keptBytes = 0;
};

Pool& pool() {
    static Pool* shared = new Pool;  // outlives every tensor, including static ones
    return *shared;
}

void* allocateAligned(std::size_t bytes) {
    void* block = std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void* acquireTensorMemory(std::size_t bytes) {
    if (bytes < largeBlock) return allocateAligned(bytes == 0 ? alignment : bytes);
    const std::size_t size = sizeClass(bytes);
    {
        Pool& shared = pool();
        std::lock_guard guard(shared.lock);
        const auto found = shared.blocks.find(size);
        if (found != shared.blocks.end()) {
            void* block = found->second;
            shared.blocks.erase(found);
            shared.keptBytes -= size;
            return block;
        }
    }
    return allocateAligned(size);
}

void releaseTensorMemory(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    if (bytes >= largeBlock) {
        const std::size_t size = sizeClass(bytes);
        Pool& shared = pool();
        std::lock_guard guard(shared.lock);
        if (shared.keptBytes + size <= keptLimit) {
            shared.blocks.emplace(size, block);
            shared.keptBytes += size;
            return;
        }
    }
    std::free(block);
}

void trimTensorMemory() {
    Pool& shared = pool();
    std::lock_guard guard(shared.lock);
    for (const auto& entry : shared.blocks) std::free(entry.second);
    shared.blocks.clear();
    shared.keptBytes = 0;
}

}  // namespace platform::coreml
