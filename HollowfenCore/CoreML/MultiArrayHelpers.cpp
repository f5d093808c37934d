#include "HollowfenCore/CoreML/MultiArrayHelpers.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "HollowfenCore/CoreML/HalfPixelBuffer.hpp"
#include "HollowfenCore/CoreML/MLMultiArrayCreationError.hpp"
#include "Platform/CoreML/CoreMLError.hpp"

namespace hollowfen {
namespace {

using platform::coreml::CoreMLError;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

[[noreturn]] void invalid(const std::string& message) {
    throw CoreMLError(CoreMLError::Kind::invalidArray, message);
}

template <typename Element>
void fillAll(MLMultiArray& array, Element value) {
    auto* data = static_cast<Element*>(array.dataPointer());
    std::fill(data, data + array.count(), value);
}

// The C++ type an array of `type` stores, as held in the element variant.
bool holdsElementOf(const MultiArrayElement& value, MLMultiArrayDataType type) {
    switch (type) {
        case MLMultiArrayDataType::float16: return std::holds_alternative<Float16>(value);
        case MLMultiArrayDataType::float32: return std::holds_alternative<float>(value);
        case MLMultiArrayDataType::float64: return std::holds_alternative<double>(value);
        case MLMultiArrayDataType::int32: return std::holds_alternative<std::int32_t>(value);
    }
    return false;
}

void checkInside(const MLMultiArray& array, const std::vector<std::int64_t>& index) {
    const auto& shape = array.shape();
    if (index.size() != shape.size()) {
        invalid(fmt::format("An index of {} positions cannot address an array of rank {}.", index.size(), shape.size()));
    }
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (index[i] < 0 || index[i] >= shape[i]) {
            invalid(fmt::format("Index {} is outside dimension {} of size {}.", index[i], i, shape[i]));
        }
    }
}

MLMultiArray makeHalfArray(const std::vector<std::int64_t>& shape, const MultiArrayInitialValue& initialValue) {
    auto buffer = HalfPixelBuffer::forShape(shape);
    if (!buffer) throw MLMultiArrayCreationError(MLMultiArrayCreationError::Kind::pixelBufferFailed);
    MLMultiArray array(buffer->baseAddress(), shape, MLMultiArrayDataType::float16, MLMultiArray::denseStrides(shape),
                       [keep = buffer->storage()](void*) mutable { keep.reset(); });
    if (const auto* half = std::get_if<Float16>(&initialValue)) fillAll(array, half->bits);
    return array;
}

}  // namespace

MLMultiArray makeMultiArray(const std::vector<std::int64_t>& shape, MLMultiArrayDataType dataType,
                            const MultiArrayInitialValue& initialValue) {
    if (dataType == MLMultiArrayDataType::float16) return makeHalfArray(shape, initialValue);
    MLMultiArray array(shape, dataType);
    if (dataType == MLMultiArrayDataType::float32 && std::holds_alternative<float>(initialValue)) {
        fillAll(array, std::get<float>(initialValue));
    } else if (dataType == MLMultiArrayDataType::float64 && std::holds_alternative<double>(initialValue)) {
        fillAll(array, std::get<double>(initialValue));
    } else if (dataType == MLMultiArrayDataType::int32 && std::holds_alternative<std::int32_t>(initialValue)) {
        fillAll(array, std::get<std::int32_t>(initialValue));
    }
    return array;
}

MLMultiArray multiArrayFromInts(const std::vector<std::int64_t>& values, int dims) {
    if (dims < 1) invalid(fmt::format("An array of token ids needs at least one dimension, not {}.", dims));
    std::vector<std::int64_t> shape(static_cast<std::size_t>(dims), 1);
    shape.back() = static_cast<std::int64_t>(values.size());
    MLMultiArray array(shape, MLMultiArrayDataType::int32);
    auto* data = static_cast<std::int32_t*>(array.dataPointer());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] < std::numeric_limits<std::int32_t>::min() || values[i] > std::numeric_limits<std::int32_t>::max()) {
            invalid(fmt::format("The token id {} does not fit a 32-bit integer.", values[i]));
        }
        data[i] = static_cast<std::int32_t>(values[i]);
    }
    return array;
}

std::int64_t linearOffset(const MLMultiArray& array, const std::vector<std::int64_t>& index,
                          const std::optional<std::vector<std::int64_t>>& strides) {
    const std::vector<std::int64_t>& used = strides ? *strides : array.strides();
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < std::min(index.size(), used.size()); ++i) offset += index[i] * used[i];
    return offset;
}

void fillLastDimension(MLMultiArray& array, std::int64_t begin, std::int64_t end, Float16 value) {
    const auto& shape = array.shape();
    if (array.dataType() != MLMultiArrayDataType::float16 || shape.size() != 3 || shape[0] != 1 || shape[1] != 1) {
        invalid("Filling the last dimension needs a half-precision array of shape 1 × 1 × N.");
    }
    if (begin < 0 || end > shape[2] || begin > end) {
        invalid(fmt::format("The positions {}..<{} lie outside the last dimension of size {}.", begin, end, shape[2]));
    }
    auto* data = static_cast<std::uint16_t*>(array.dataPointer());
    const std::int64_t stride = array.strides()[2];
    for (std::int64_t position = begin; position < end; ++position) data[position * stride] = value.bits;
}

void fill(MLMultiArray& array, const std::vector<std::vector<std::int64_t>>& indexes, const MultiArrayElement& value) {
    if (!holdsElementOf(value, array.dataType())) {
        invalid(fmt::format("The fill value is not of the array's element type {}.",
                            platform::coreml::dataTypeName(array.dataType())));
    }
    const std::vector<std::int64_t> strides = array.strides();
    for (const auto& index : indexes) checkInside(array, index);
    std::visit(
        [&](auto element) {
            using Element = decltype(element);
            auto* data = static_cast<Element*>(array.dataPointer());
            for (const auto& index : indexes) data[linearOffset(array, index, strides)] = element;
        },
        value);
}

}  // namespace hollowfen
