#pragma once

#include <cstdint>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLTensor.hpp"

namespace hollowfen {

// The tensor's values read as 32-bit integers, widened, in row-major order.
// Floating values are truncated towards zero and clamped to 32 bits on the way.
std::vector<std::int64_t> toIntArray(const platform::coreml::MLTensor& tensor);

// The values of an fp32, fp16 or int32 tensor in single precision; any other
// scalar type throws HollowfenCoreError.
std::vector<float> toFloatArray(const platform::coreml::MLTensor& tensor);

// A new array of the tensor's shape and type for an fp32, fp16 or int32
// tensor; any other scalar type throws HollowfenCoreError.
platform::coreml::MLMultiArray toMLMultiArray(const platform::coreml::MLTensor& tensor);

}  // namespace hollowfen
