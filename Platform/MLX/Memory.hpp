#pragma once

#include <cstddef>

namespace platform::mlx::memory {

// Byte counters over every array buffer alive in the process, and the limits
// the models set while loading. The cache holds freed large buffers for reuse
// (BufferCache) up to the cache limit; the wired limit only records its value,
// there being no device memory on the CPU.
std::size_t activeMemory();
std::size_t peakMemory();
void resetPeakMemory();
std::size_t cacheMemory();
void clearCache();

// Each setter returns the limit that was in force before.
std::size_t cacheLimit();
std::size_t setCacheLimit(std::size_t bytes);
std::size_t wiredLimit();
std::size_t setWiredLimit(std::size_t bytes);

// The recommended working-set size of the device: 0 here, meaning "no limit".
std::size_t recommendedWorkingSetSize();

namespace detail {
void recordAllocation(std::size_t bytes);
void recordRelease(std::size_t bytes);
}  // namespace detail

}  // namespace platform::mlx::memory
