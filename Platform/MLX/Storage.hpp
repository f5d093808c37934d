#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::mlx {

// The bytes behind one or more arrays: either a buffer of our own or a
// read-only window into a memory-mapped weight file, which `owner` keeps open.
class Storage {
public:
    static std::shared_ptr<Storage> allocate(std::size_t bytes);
    // A buffer of our own holding zeros. A large one is fresh pages from the
    // system, which take memory only once written: a model's parameters are
    // zeros until its weights replace them, and so cost nothing meanwhile.
    static std::shared_ptr<Storage> allocateZeroed(std::size_t bytes);
    static std::shared_ptr<Storage> borrow(std::shared_ptr<const void> owner, const std::byte* data,
                                           std::size_t bytes);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    const std::byte* data() const { return data_; }
    // Only for buffers of our own, written while an operation builds its
    // result, or where no array reads yet (appendAlong).
    std::byte* mutableData() { return owned_; }
    std::size_t size() const { return size_; }

    // A buffer appendAlong grows along one axis knows the length, along that
    // axis, of the longest array over it: only that array appends in place.
    // -1 for every other buffer.
    std::int64_t appendedLength() const { return appendedLength_.load(); }
    void markAppended(std::int64_t length) { appendedLength_.store(length); }
    // Moves the claim from `from` to `to` when no other append did first.
    bool claimAppend(std::int64_t from, std::int64_t to) { return appendedLength_.compare_exchange_strong(from, to); }

private:
    Storage() = default;

    std::byte* owned_ = nullptr;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    bool freshPages_ = false;  // owned_ is mapped from the system, not from BufferCache
    std::shared_ptr<const void> owner_;
    std::atomic<std::int64_t> appendedLength_{-1};
};

}  // namespace platform::mlx
