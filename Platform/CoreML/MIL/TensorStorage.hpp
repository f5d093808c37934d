#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "Platform/CoreML/MIL/TensorMemory.hpp"

namespace platform::coreml {

// The elements of a tensor. Copies share one block of memory, and the first
// write through a copy that shares its block gives that copy a block of its
// own (copy on write): a value that only changes shape (reshape, squeeze, a
// state read) copies nothing, whoever else reads it. A storage may also
// borrow elements that something else owns, such as a prediction's input
// array; it reads them in place and copies them on the first write.
//
// New elements are left unset, not zeroed: a kernel writes every element it
// allocates, and zeroing a large tensor first is a whole extra pass over memory.
template <typename T>
class TensorStorage {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    TensorStorage() = default;
    explicit TensorStorage(std::size_t count) { allocate(count); }
    TensorStorage(std::size_t count, T value) { assign(count, value); }
    TensorStorage(std::initializer_list<T> values) {
        allocate(values.size());
        std::copy(values.begin(), values.end(), data_);
    }
    template <typename Iterator>
        requires(!std::is_integral_v<Iterator>)
    TensorStorage(Iterator first, Iterator last) {
        assign(first, last);
    }
    TensorStorage(const TensorStorage&) = default;
    TensorStorage& operator=(const TensorStorage&) = default;
    // A storage moved from is empty, as a vector is.
    TensorStorage(TensorStorage&& other) noexcept { swap(other); }
    TensorStorage& operator=(TensorStorage&& other) noexcept {
        TensorStorage taken;
        taken.swap(other);
        swap(taken);
        return *this;
    }

    // `count` elements at `elements`, which `owner` keeps alive and nobody
    // changes while this storage or a copy of it exists.
    static TensorStorage borrowing(std::shared_ptr<const void> owner, const T* elements, std::size_t count) {
        TensorStorage storage;
        storage.block_ = std::const_pointer_cast<void>(std::move(owner));
        storage.data_ = const_cast<T*>(elements);  // never written: a write copies first
        storage.size_ = storage.capacity_ = count;
        storage.borrowed_ = true;
        return storage;
    }

    // `count` elements from `offset` on, sharing this storage's block (and
    // copied on the first write like any other copy).
    TensorStorage slice(std::size_t offset, std::size_t count) const {
        TensorStorage part(*this);
        part.data_ = data_ + offset;
        part.size_ = part.capacity_ = count;
        return part;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const T* data() const { return data_; }
    const T& operator[](std::size_t index) const { return data_[index]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T& front() const { return data_[0]; }
    const T& back() const { return data_[size_ - 1]; }

    // Writable access makes the elements this storage's own first.
    T* data() {
        makeWritable();
        return data_;
    }
    T& operator[](std::size_t index) {
        makeWritable();
        return data_[index];
    }
    T* begin() {
        makeWritable();
        return data_;
    }
    T* end() { return begin() + size_; }
    T& front() { return begin()[0]; }
    T& back() { return begin()[size_ - 1]; }

    void assign(std::size_t count, T value) {
        if (!isUnique() || capacity_ < count) allocate(count);
        size_ = count;
        std::fill(data_, data_ + count, value);
    }
    template <typename Iterator>
        requires(!std::is_integral_v<Iterator>)
    void assign(Iterator first, Iterator last) {
        allocate(static_cast<std::size_t>(std::distance(first, last)));
        std::copy(first, last, data_);
    }
    // Keeps the first elements; the ones added are unset.
    void resize(std::size_t count) {
        if (count > capacity_ || !isUnique()) reallocate(count, count);
        size_ = count;
    }
    void reserve(std::size_t count) {
        if (count > capacity_) reallocate(count, size_);
    }
    void push_back(T value) {
        if (size_ == capacity_ || !isUnique()) reallocate(std::max<std::size_t>(16, 2 * size_), size_);
        data_[size_++] = value;
    }
    void clear() { *this = TensorStorage(); }

    // No other storage shares these elements and they are not borrowed, so
    // writing them changes nothing else.
    bool isUnique() const { return !block_ || (!borrowed_ && block_.use_count() == 1); }
    bool isBorrowed() const { return borrowed_; }
    // The elements copied into memory of this storage's own when they are
    // borrowed: for values kept past the prediction whose input they read.
    void ownElements() {
        if (borrowed_) reallocate(size_, size_);
    }

private:
    void swap(TensorStorage& other) noexcept {
        std::swap(block_, other.block_);
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(borrowed_, other.borrowed_);
    }

    void makeWritable() {
        if (!isUnique()) reallocate(size_, size_);
    }

    // A new block of `capacity` elements, the first `kept` copied from the current one.
    void reallocate(std::size_t capacity, std::size_t kept) {
        TensorStorage fresh;
        fresh.allocate(capacity);
        std::copy(data_, data_ + std::min(kept, size_), fresh.data_);
        fresh.size_ = kept;
        *this = std::move(fresh);
    }

    void allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        T* elements = static_cast<T*>(acquireTensorMemory(bytes));
        block_ = std::shared_ptr<void>(elements, [bytes](void* block) { releaseTensorMemory(block, bytes); });
        data_ = elements;
        size_ = capacity_ = count;
        borrowed_ = false;
    }

    std::shared_ptr<void> block_;  // keeps the elements alive, shared by copies
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool borrowed_ = false;
};

}  // namespace platform::coreml
