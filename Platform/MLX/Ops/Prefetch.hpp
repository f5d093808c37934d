#pragma once

#include <cstdint>

namespace platform::mlx::kernels {

// Asks for [start, start + bytes) to be brought into the level-2 cache. The
// decoding kernels call it a little ahead of their reads: a thread's share of
// one decoding step is too short for the hardware prefetcher to reach its
// full pace.
inline void prefetchIntoLevel2(const void* start, std::int64_t bytes) {
    const char* at = static_cast<const char*>(start);
    for (std::int64_t i = 0; i < bytes; i += 64) __builtin_prefetch(at + i, 0, 2);
}

}  // namespace platform::mlx::kernels
