#pragma once

namespace platform::coreml {

class OpRegistry;

// slice_by_index (begin, end, stride and their masks) and slice_by_size.
void registerSliceOps(OpRegistry& registry);

}  // namespace platform::coreml
