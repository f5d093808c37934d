#pragma once

#include <vector>

#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// The tensor with its dimensions reordered: output dimension i is input
// dimension perm[i].
Tensor permute(const Tensor& tensor, const std::vector<int>& perm);

// Row-major strides of a shape.
std::vector<std::int64_t> rowMajorStrides(const Shape& shape);

}  // namespace platform::coreml
