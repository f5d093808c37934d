#pragma once

#include <cstddef>
#include <memory>

namespace platform::mlx {

// The bytes behind one or more arrays: either a buffer of our own or a
// read-only window into a memory-mapped weight file, which `owner` keeps open.
class Storage {
public:
    static std::shared_ptr<Storage> allocate(std::size_t bytes);
    static std::shared_ptr<Storage> borrow(std::shared_ptr<const void> owner, const std::byte* data,
                                           std::size_t bytes);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    const std::byte* data() const { return data_; }
    // Only for buffers of our own, written once while an operation builds its result.
    std::byte* mutableData() { return owned_; }
    std::size_t size() const { return size_; }

private:
    Storage() = default;

    std::byte* owned_ = nullptr;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    std::shared_ptr<const void> owner_;
};

}  // namespace platform::mlx
