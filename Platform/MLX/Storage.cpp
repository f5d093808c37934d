#include "Platform/MLX/Storage.hpp"

#include "Platform/MLX/BufferCache.hpp"
#include "Platform/MLX/Memory.hpp"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace platform::mlx {

namespace {

// Below this, zeroing a cached buffer costs less than a mapping of its own.
constexpr std::size_t kFreshPagesFrom = std::size_t{1} << 20;

}  // namespace

std::shared_ptr<Storage> Storage::allocate(std::size_t bytes) {
    std::shared_ptr<Storage> storage(new Storage());
    void* memory = BufferCache::acquire(bytes);
    storage->owned_ = static_cast<std::byte*>(memory);
    storage->data_ = storage->owned_;
    storage->size_ = bytes;
    memory::detail::recordAllocation(bytes);
    return storage;
}

std::shared_ptr<Storage> Storage::allocateZeroed(std::size_t bytes) {
    if (bytes < kFreshPagesFrom) {
        std::shared_ptr<Storage> storage = allocate(bytes);
        if (bytes > 0) std::memset(storage->owned_, 0, bytes);
        return storage;
    }
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    std::shared_ptr<Storage> storage(new Storage());
    storage->owned_ = static_cast<std::byte*>(memory);
    storage->data_ = storage->owned_;
    storage->size_ = bytes;
    storage->freshPages_ = true;
    memory::detail::recordAllocation(bytes);
    return storage;
}

std::shared_ptr<Storage> Storage::borrow(std::shared_ptr<const void> owner, const std::byte* data,
                                         std::size_t bytes) {
    std::shared_ptr<Storage> storage(new Storage());
    storage->data_ = data;
    storage->size_ = bytes;
    storage->owner_ = std::move(owner);
    memory::detail::recordAllocation(bytes);
    return storage;
}

Storage::~Storage() {
    memory::detail::recordRelease(size_);
    if (freshPages_) ::munmap(owned_, size_);
    else if (owned_ != nullptr) BufferCache::release(owned_, size_);
}

}  // namespace platform::mlx
