#include "Platform/CoreML/MLState.hpp"

#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/CoreML/ArrayConversion.hpp"
#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace platform::coreml {

void MLState::withMultiArray(const std::string& name, const std::function<void(MLMultiArray&)>& body) {
    const auto found = buffers_.find(name);
    if (found == buffers_.end()) {
        throw CoreMLError(CoreMLError::Kind::invalidInput,
                          fmt::format("The model keeps no state named '{}'; its states are: {}.", name,
                                      fmt::join(names(), ", ")));
    }
    Tensor& buffer = found->second;
    if (buffer.isHalves()) {
        // The halves as they are, both ways: what the caller writes is kept bit for bit.
        MLMultiArray array(buffer.shape, MLMultiArrayDataType::float16);
        const std::size_t bytes = buffer.halves.size() * sizeof(std::uint16_t);
        if (bytes > 0) std::memcpy(array.dataPointer(), buffer.halves.data(), bytes);
        body(array);
        if (array.dataType() == MLMultiArrayDataType::float16 && array.isContiguous() && array.shape() == buffer.shape) {
            if (bytes > 0) std::memcpy(buffer.halves.data(), array.dataPointer(), bytes);
        } else {
            const Tensor values = tensorFromArray(array, buffer.type);
            Tensor halves = Tensor::makeHalves(buffer.type, values.shape);
            floatToHalf(values.floats.data(), halves.halves.data(), values.floats.size());
            buffer = std::move(halves);
        }
        return;
    }
    MLMultiArray array(buffer.shape, arrayTypeFor(buffer.type));
    copyTensorToArray(buffer, array);
    body(array);
    buffer = tensorFromArray(array, buffer.type);
}

std::vector<std::string> MLState::names() const {
    std::vector<std::string> result;
    for (const auto& entry : buffers_) result.push_back(entry.first);
    return result;
}

}  // namespace platform::coreml
