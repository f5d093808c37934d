#include "Platform/CoreML/MLTensor.hpp"

#include <fmt/format.h>

#include "Platform/CoreML/ArrayConversion.hpp"
#include "Platform/CoreML/CoreMLError.hpp"

namespace platform::coreml {

namespace {

ElementType elementTypeFor(MLMultiArrayDataType type) {
    switch (type) {
        case MLMultiArrayDataType::float16: return ElementType::fp16;
        case MLMultiArrayDataType::float32: return ElementType::fp32;
        case MLMultiArrayDataType::float64: return ElementType::fp64;
        case MLMultiArrayDataType::int32: return ElementType::int32;
    }
    return ElementType::fp32;
}

}  // namespace

MLTensor::MLTensor(const MLMultiArray& array) : tensor_(tensorFromArray(array, elementTypeFor(array.dataType()))) {}

MLTensor::MLTensor(Shape shape, std::vector<double> values, ElementType scalarType) {
    if (scalarType == ElementType::string) {
        throw CoreMLError(CoreMLError::Kind::invalidArray, "A tensor holds numbers; it cannot have the scalar type string.");
    }
    if (elementCount(shape) != static_cast<std::int64_t>(values.size())) {
        throw CoreMLError(CoreMLError::Kind::invalidArray,
                          fmt::format("A tensor of shape {} needs {} values, but {} were given.", shapeText(shape),
                                      elementCount(shape), values.size()));
    }
    if (values.empty()) {
        tensor_ = Tensor::make(scalarType, std::move(shape));
        return;
    }
    // Doubles carry every 32-bit integer exactly, so narrowing happens only
    // where the scalar type asks for it.
    const MLMultiArray source(values.data(), shape, MLMultiArrayDataType::float64, MLMultiArray::denseStrides(shape));
    tensor_ = tensorFromArray(source, scalarType);
}

MLMultiArray MLTensor::shapedArray(MLMultiArrayDataType type) const {
    MLMultiArray array(tensor_.shape, type);
    copyTensorToArray(tensor_, array);
    return array;
}

}  // namespace platform::coreml
