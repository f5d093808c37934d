#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <vector>

namespace platform::mlx {

// Reductions over the given axes (all axes when none are given). Float
// inputs keep their type and integer sums give int32; sums accumulate in
// double. keepDims leaves each reduced axis in place with size 1.
MLXArray sum(const MLXArray& a, const std::vector<int>& axes, bool keepDims = false);
MLXArray sum(const MLXArray& a, int axis, bool keepDims = false);
MLXArray sum(const MLXArray& a);
MLXArray mean(const MLXArray& a, const std::vector<int>& axes, bool keepDims = false);
MLXArray mean(const MLXArray& a, int axis, bool keepDims = false);
MLXArray mean(const MLXArray& a);
// Population variance (divisor: the number of elements reduced).
MLXArray variance(const MLXArray& a, const std::vector<int>& axes, bool keepDims = false);
MLXArray variance(const MLXArray& a, int axis, bool keepDims = false);
MLXArray max(const MLXArray& a, const std::vector<int>& axes, bool keepDims = false);
MLXArray max(const MLXArray& a, int axis, bool keepDims = false);
MLXArray max(const MLXArray& a);
MLXArray min(const MLXArray& a, const std::vector<int>& axes, bool keepDims = false);
MLXArray min(const MLXArray& a, int axis, bool keepDims = false);
MLXArray min(const MLXArray& a);
MLXArray logsumexp(const MLXArray& a, const std::vector<int>& axes, bool keepDims = false);
MLXArray logsumexp(const MLXArray& a, int axis, bool keepDims = false);

// Position of the largest (smallest) entry along one axis, the first on
// ties, as uint32. Without an axis, the position in the flattened array.
MLXArray argmax(const MLXArray& a, int axis, bool keepDims = false);
MLXArray argmax(const MLXArray& a);
MLXArray argmin(const MLXArray& a, int axis, bool keepDims = false);

// Along one axis, computed in float32; the result keeps a's float type.
MLXArray softmax(const MLXArray& a, int axis = -1);
MLXArray logSoftmax(const MLXArray& a, int axis = -1);

// Running sum along one axis; `reverse` sums from the end, an exclusive
// sum leaves out the element itself.
MLXArray cumsum(const MLXArray& a, int axis, bool reverse = false, bool inclusive = true);

}  // namespace platform::mlx
