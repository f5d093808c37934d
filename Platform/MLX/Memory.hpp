#pragma once

#include <cstddef>

namespace platform::mlx::memory {

// Byte counters over every array buffer alive in the process, and the limits
// the models set while loading. There is no device memory and no buffer cache
// on the CPU, so the cache is always empty and the limits only record values.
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
