#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <vector>

namespace platform::mlx {

// Slices take one start, stop and step per axis, as Python slices do:
// negative positions count from the end and positions are clamped into the
// axis. Steps must be positive. The result is a view.
MLXArray slice(const MLXArray& a, const std::vector<std::int64_t>& start, const std::vector<std::int64_t>& stop,
               const std::vector<std::int64_t>& step = {});
// One axis sliced, the others whole.
MLXArray sliceAxis(const MLXArray& a, int axis, std::int64_t start, std::int64_t stop, std::int64_t step = 1);

// A copy of `a` with the slice replaced by `update` (broadcast to the slice).
MLXArray sliceUpdate(const MLXArray& a, const MLXArray& update, const std::vector<std::int64_t>& start,
                     const std::vector<std::int64_t>& stop, const std::vector<std::int64_t>& step = {});

// Entries of `a` along `axis` at integer `indices` (any shape; negative
// indices count from the end): shape a[:axis] + indices + a[axis+1:].
// An index outside the axis is refused.
MLXArray take(const MLXArray& a, const MLXArray& indices, int axis);
// The same on the flattened array.
MLXArray take(const MLXArray& a, const MLXArray& indices);
// numpy's take_along_axis: indices broadcast against `a` outside `axis`.
MLXArray takeAlongAxis(const MLXArray& a, const MLXArray& indices, int axis);

}  // namespace platform::mlx
