#pragma once

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

class OpRegistry;

// What slice_update does, written into `target` (of `shape`, holding x's
// values) in place; `target` may be x itself.
void writeSlice(const OpArguments& arguments, const Shape& shape, Tensor& target);

// slice_by_index (begin, end, stride and their masks) and slice_by_size.
void registerSliceOps(OpRegistry& registry);

}  // namespace platform::coreml
