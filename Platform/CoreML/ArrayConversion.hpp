#pragma once

#include "Platform/CoreML/MIL/Tensor.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace platform::coreml {

// The array's elements in row-major order, stored as `type` stores them
// (rounded to half precision when `type` is fp16).
Tensor tensorFromArray(const MLMultiArray& array, ElementType type);

// Whether the array's elements are stored as `type` stores them: dense
// float32 for a floating type that is not fp16, dense int32 for an integer type.
bool storedAsTensor(const MLMultiArray& array, ElementType type);

// The same tensor reading the array's elements in place where they are
// stored as `type` stores them: a prediction's input, valid while the
// array's storage is unchanged. Anything else is copied.
Tensor tensorViewingArray(const MLMultiArray& array, ElementType type);

// An fp16 input read in half precision (HalfPrecisionCaches): a dense
// float16 array's halves in place, valid while the array's storage is
// unchanged; any other array as tensorViewingArray gives it.
Tensor halvesViewingArray(const MLMultiArray& array);

// The array type a model output of `type` is given back in.
MLMultiArrayDataType arrayTypeFor(ElementType type);

// Writes the tensor into an array of the same element count, honouring the
// array's strides and element type.
void copyTensorToArray(const Tensor& tensor, MLMultiArray& array);

}  // namespace platform::coreml
