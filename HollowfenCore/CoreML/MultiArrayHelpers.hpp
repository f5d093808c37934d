#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "HollowfenCore/CoreML/Float16.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace hollowfen {

// A start value for a new array. It fills the array only when its type is
// the one the array's data type stores; nothing is converted.
using MultiArrayInitialValue = std::variant<std::monostate, Float16, float, double, std::int32_t>;
// A value for single elements; it must be of the array's element type.
using MultiArrayElement = std::variant<Float16, float, double, std::int32_t>;

// A new array of `shape`. Half-precision arrays lie over a HalfPixelBuffer
// and throw MLMultiArrayCreationError when none can be made for the shape.
platform::coreml::MLMultiArray makeMultiArray(const std::vector<std::int64_t>& shape,
                                              platform::coreml::MLMultiArrayDataType dataType,
                                              const MultiArrayInitialValue& initialValue);

// An int32 array of shape [1, …, 1, n] with `dims` dimensions holding `values`.
// Throws CoreMLError for fewer than one dimension or a value outside 32 bits.
platform::coreml::MLMultiArray multiArrayFromInts(const std::vector<std::int64_t>& values, int dims);

// Σ index[i] × strides[i] over the positions both lists have; the array's own
// strides when none are given.
std::int64_t linearOffset(const platform::coreml::MLMultiArray& array, const std::vector<std::int64_t>& index,
                          const std::optional<std::vector<std::int64_t>>& strides = std::nullopt);

// Writes `value` at positions [begin, end) of the last dimension of a
// 1 × 1 × N half-precision array. Throws CoreMLError for another array or a
// range outside it.
void fillLastDimension(platform::coreml::MLMultiArray& array, std::int64_t begin, std::int64_t end, Float16 value);

// Writes `value` at each index. Throws CoreMLError when the value is not of the
// array's element type or an index lies outside the array.
void fill(platform::coreml::MLMultiArray& array, const std::vector<std::vector<std::int64_t>>& indexes,
          const MultiArrayElement& value);

}  // namespace hollowfen
