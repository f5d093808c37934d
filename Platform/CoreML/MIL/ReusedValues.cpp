#include "Platform/CoreML/MIL/ReusedValues.hpp"

#include <atomic>
#include <cstring>

#include "Platform/Concurrency/ThreadPool.hpp"

namespace platform::coreml {

namespace {

// A window's encoder output is compared on every decoder step: in parallel.
bool sameBytes(const void* a, const void* b, std::size_t size) {
    constexpr std::size_t grain = std::size_t{1} << 18;
    if (size < 2 * grain) return std::memcmp(a, b, size) == 0;
    std::atomic<bool> same{true};
    concurrency::ThreadPool::shared().parallelFor(0, size, grain, [&](std::size_t first, std::size_t last) {
        if (same.load(std::memory_order_relaxed) &&
            std::memcmp(static_cast<const char*>(a) + first, static_cast<const char*>(b) + first, last - first) != 0) {
            same.store(false, std::memory_order_relaxed);
        }
    });
    return same.load();
}

template <typename Storage>
bool sameBits(const Storage& a, const Storage& b) {
    return a.size() == b.size() && (a.empty() || a.data() == b.data() || sameBytes(a.data(), b.data(), a.size() * sizeof(a.front())));
}

// The value itself, or a copy of its own when it reads memory the caller
// owns, which may change once the prediction has returned.
TensorPtr owned(TensorPtr value) {
    if (!value || !value->isBorrowed()) return value;
    auto copy = std::make_shared<Tensor>(*value);
    copy->ownStorage();
    return copy;
}

}  // namespace

bool identicalTensors(const Tensor& a, const Tensor& b) {
    return a.type == b.type && a.shape == b.shape && a.text == b.text && sameBits(a.halves, b.halves) &&
           sameBits(a.floats, b.floats) && sameBits(a.ints, b.ints);
}

std::optional<SlotValues> ReusedValues::find(std::size_t index, const Tensor& input) const {
    Remembered remembered;
    {
        std::lock_guard guard(lock_);
        remembered = remembered_.at(index);
    }
    // Compared outside the lock: a large input takes a while.
    if (!remembered.input || !identicalTensors(*remembered.input, input)) return std::nullopt;
    return std::move(remembered.values);
}

void ReusedValues::remember(std::size_t index, TensorPtr input, SlotValues values) {
    for (SlotValue& value : values) value.second = owned(std::move(value.second));
    Remembered remembered{owned(std::move(input)), std::move(values)};
    std::lock_guard guard(lock_);
    std::swap(remembered_.at(index), remembered);
    // The values replaced are freed after the lock is let go.
}

}  // namespace platform::coreml
