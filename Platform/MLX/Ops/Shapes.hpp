#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <utility>
#include <vector>

namespace platform::mlx {

// One size may be -1, taken from the others. A view when `a` is contiguous.
MLXArray reshape(const MLXArray& a, Shape shape);
// Axes start to end (inclusive) folded into one.
MLXArray flatten(const MLXArray& a, int startAxis = 0, int endAxis = -1);
// Axes in the given order; without an order, reversed. Always a view.
MLXArray transpose(const MLXArray& a, const std::vector<int>& axes);
MLXArray transpose(const MLXArray& a);
MLXArray swapaxes(const MLXArray& a, int axis1, int axis2);
MLXArray moveaxis(const MLXArray& a, int source, int destination);
MLXArray expandDims(const MLXArray& a, int axis);
MLXArray expandDims(const MLXArray& a, const std::vector<int>& axes);
// Without axes, every axis of size 1 goes.
MLXArray squeeze(const MLXArray& a);
MLXArray squeeze(const MLXArray& a, const std::vector<int>& axes);
MLXArray broadcastTo(const MLXArray& a, const Shape& shape);

// Arrays of one type after promotion, equal in every axis but `axis`.
MLXArray concatenate(const std::vector<MLXArray>& arrays, int axis = 0);
// concatenate({base, tail}, axis) for a cache that grows a little at a time:
// the result is a view into a buffer with room for more along `axis`, and
// when `base` is the longest such view of its buffer the tail is written
// into that room, copying nothing of `base`. Arrays stay values: no array
// made before sees a change.
MLXArray appendAlong(const MLXArray& base, const MLXArray& tail, int axis);
MLXArray stack(const std::vector<MLXArray>& arrays, int axis = 0);
// `sections` equal parts, or cut before each index in `indices`. Views.
std::vector<MLXArray> split(const MLXArray& a, int sections, int axis = 0);
std::vector<MLXArray> split(const MLXArray& a, const std::vector<std::int64_t>& indices, int axis = 0);

// (before, after) per axis, filled with `value`. A single pair pads every axis.
MLXArray pad(const MLXArray& a, const std::vector<std::pair<std::int64_t, std::int64_t>>& widths,
             double value = 0.0);
// Only `axes` padded, each by its pair.
MLXArray pad(const MLXArray& a, const std::vector<int>& axes,
             const std::vector<std::pair<std::int64_t, std::int64_t>>& widths, double value = 0.0);

}  // namespace platform::mlx
