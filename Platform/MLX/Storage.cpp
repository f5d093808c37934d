#include "Platform/MLX/Storage.hpp"

#include "Platform/MLX/Memory.hpp"

#include <cstdlib>
#include <new>

namespace platform::mlx {

namespace {
constexpr std::size_t kAlignment = 64;
}

std::shared_ptr<Storage> Storage::allocate(std::size_t bytes) {
    std::shared_ptr<Storage> storage(new Storage());
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    void* memory = std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded);
    if (memory == nullptr) throw std::bad_alloc();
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
    std::free(owned_);
}

}  // namespace platform::mlx
