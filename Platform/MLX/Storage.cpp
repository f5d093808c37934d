#include "Platform/MLX/Storage.hpp"

#include "Platform/MLX/BufferCache.hpp"
#include "Platform/MLX/Memory.hpp"

namespace platform::mlx {

std::shared_ptr<Storage> Storage::allocate(std::size_t bytes) {
    std::shared_ptr<Storage> storage(new Storage());
    void* memory = BufferCache::acquire(bytes);
    storage->owned_ = static_cast<std::byte*>(memory);
    storage->data_ = storage->owned_;
    storage->size_ = bytes;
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
    if (owned_ != nullptr) BufferCache::release(owned_, size_);
}

}  // namespace platform::mlx
