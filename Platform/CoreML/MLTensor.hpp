#pragma once

#include <cstdint>
#include <vector>

#include "Platform/CoreML/MIL/ElementType.hpp"
#include "Platform/CoreML/MIL/Tensor.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

// A model value with a shape and a scalar type, read back as a shaped array.
// It holds its own copy of the values, stored as its scalar type stores them.
class MLTensor {
public:
    // The array's values with its shape; the scalar type is the array's data type.
    explicit MLTensor(const MLMultiArray& array);
    // `values` in row-major order, rounded or narrowed to `scalarType`. Throws
    // CoreMLError when their number does not match the shape or the type holds
    // no numbers.
    MLTensor(Shape shape, std::vector<double> values, ElementType scalarType = ElementType::fp32);

    const Shape& shape() const { return tensor_.shape; }
    ElementType scalarType() const { return tensor_.type; }

    // A new dense array of the tensor's shape with every value converted to `type`.
    MLMultiArray shapedArray(MLMultiArrayDataType type) const;

private:
    Tensor tensor_;
};

}  // namespace platform::coreml
