#pragma once

#include <cstddef>

namespace platform::mlx {

// Array buffers freed and allocated again in the same few large sizes, step
// after step of a model: handing each back to the system costs page faults
// and zeroed pages on every operation, so freed buffers of 1 MiB and more
// are kept, up to a limit, for the next request of their size class.
class BufferCache {
public:
    // A buffer of at least `bytes`, 64-byte aligned; throws std::bad_alloc.
    static void* acquire(std::size_t bytes);
    static void release(void* buffer, std::size_t bytes);

    static std::size_t cachedBytes();
    static void clear();
    // 256 MiB unless set; 0 keeps nothing. Returns the limit in force before.
    static std::size_t limit();
    static std::size_t setLimit(std::size_t bytes);
};

}  // namespace platform::mlx
