#include "HollowfenCore/CoreML/TensorConversion.hpp"

#include "HollowfenCore/Core/HollowfenCoreError.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace hollowfen {

using platform::coreml::ElementType;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using platform::coreml::MLTensor;

namespace {

MLMultiArrayDataType supportedArrayType(const MLTensor& tensor) {
    switch (tensor.scalarType()) {
        case ElementType::fp32: return MLMultiArrayDataType::float32;
        case ElementType::fp16: return MLMultiArrayDataType::float16;
        case ElementType::int32: return MLMultiArrayDataType::int32;
        default: throw HollowfenCoreError::unsupportedScalarType(platform::coreml::elementTypeName(tensor.scalarType()));
    }
}

// Shaped arrays come back dense, so their storage is read front to back.
template <typename Element>
const Element* elements(const MLMultiArray& array) {
    return static_cast<const Element*>(array.dataPointer());
}

}  // namespace

std::vector<std::int64_t> toIntArray(const MLTensor& tensor) {
    const MLMultiArray array = tensor.shapedArray(MLMultiArrayDataType::int32);
    const std::int32_t* ints = elements<std::int32_t>(array);
    return std::vector<std::int64_t>(ints, ints + array.count());
}

std::vector<float> toFloatArray(const MLTensor& tensor) {
    const MLMultiArrayDataType type = supportedArrayType(tensor);
    const MLMultiArray array = tensor.shapedArray(type);
    const auto count = static_cast<std::size_t>(array.count());
    std::vector<float> values(count);
    switch (type) {
        case MLMultiArrayDataType::float16:
            platform::coreml::halfToFloat(elements<std::uint16_t>(array), values.data(), count);
            break;
        case MLMultiArrayDataType::int32:
            for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<float>(elements<std::int32_t>(array)[i]);
            break;
        default: values.assign(elements<float>(array), elements<float>(array) + count); break;
    }
    return values;
}

MLMultiArray toMLMultiArray(const MLTensor& tensor) { return tensor.shapedArray(supportedArrayType(tensor)); }

}  // namespace hollowfen
