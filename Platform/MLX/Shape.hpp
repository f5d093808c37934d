#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::mlx {

using Shape = std::vector<std::int64_t>;
using Strides = std::vector<std::int64_t>;

std::int64_t shapeSize(const Shape& shape);
Strides rowMajorStrides(const Shape& shape);
std::string shapeText(const Shape& shape);

// An axis in [-ndim, ndim) turned into [0, ndim); anything else is refused,
// naming the operation.
int normalizeAxis(int axis, int ndim, const char* operation);

// numpy broadcasting: shapes aligned at their last axis, sizes equal or 1.
Shape broadcastShapes(const Shape& a, const Shape& b);

}  // namespace platform::mlx
