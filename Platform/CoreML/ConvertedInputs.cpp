#include "Platform/CoreML/ConvertedInputs.hpp"

#include <cstring>

#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/ArrayConversion.hpp"

namespace platform::coreml {

namespace {

bool sameBytes(const TensorStorage<std::byte>& bytes, const MLMultiArray& array) {
    const std::size_t size = static_cast<std::size_t>(array.count()) * elementSize(array.dataType());
    return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), array.dataPointer(), size) == 0);
}

}  // namespace

TensorPtr ConvertedInputs::tensorFor(const std::string& name, const MLMultiArray& array, ElementType type) {
    // Strided arrays are rare and not worth keeping a second copy of.
    if (!array.isContiguous()) return std::make_shared<const Tensor>(tensorFromArray(array, type));
    std::shared_ptr<const Converted> last;
    {
        std::lock_guard guard(lock_);
        const auto found = last_.find(name);
        if (found != last_.end()) last = found->second;
    }
    // Compared outside the lock: a large input takes a while.
    if (last && last->dataType == array.dataType() && last->shape == array.shape() && last->tensor->type == type &&
        sameBytes(last->bytes, array)) {
        return last->tensor;
    }
    auto converted = std::make_shared<Converted>();
    converted->dataType = array.dataType();
    converted->shape = array.shape();
    const auto* data = static_cast<const std::byte*>(array.dataPointer());
    if (data != nullptr) {
        const std::size_t size = static_cast<std::size_t>(array.count()) * elementSize(array.dataType());
        converted->bytes = TensorStorage<std::byte>(size);
        std::byte* copy = converted->bytes.data();
        concurrency::ThreadPool::shared().parallelFor(0, size, std::size_t{1} << 18, [&](std::size_t first, std::size_t last) {
            std::memcpy(copy + first, data + first, last - first);
        });
    }
    converted->tensor = std::make_shared<const Tensor>(tensorFromArray(array, type));
    std::lock_guard guard(lock_);
    last_[name] = converted;
    return converted->tensor;
}

}  // namespace platform::coreml
