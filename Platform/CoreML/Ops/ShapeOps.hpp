#pragma once

namespace platform::coreml {

class OpRegistry;

// reshape, transpose, expand_dims, squeeze, concat, split, stack, tile, pad,
// shape, fill and range_1d.
void registerShapeOps(OpRegistry& registry);

}  // namespace platform::coreml
