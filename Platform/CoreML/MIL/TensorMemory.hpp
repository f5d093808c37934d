#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace platform::coreml {

// Storage for large tensors. A prediction frees and allocates the same few
// large sizes again and again; handing each back to the system costs page
// faults and cross-core TLB flushes on every operation, so freed large
// blocks are kept (up to a bound) and reused.
void* acquireTensorMemory(std::size_t bytes);
void releaseTensorMemory(void* block, std::size_t bytes);
// Returns every kept block to the system.
void trimTensorMemory();

template <typename T>
struct TensorAllocator {
    using value_type = T;

    TensorAllocator() = default;
    template <typename U>
    TensorAllocator(const TensorAllocator<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(acquireTensorMemory(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) { releaseTensorMemory(block, count * sizeof(T)); }

    // Elements a resize adds are left unset, not zeroed: a kernel writes
    // every element it allocates, and zeroing a large tensor first is a
    // whole extra pass over memory.
    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }

    template <typename U>
    bool operator==(const TensorAllocator<U>&) const { return true; }
};

}  // namespace platform::coreml
