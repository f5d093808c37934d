#pragma once

namespace platform::coreml {

class OpRegistry;

// Rearranging operations: blocks between depth, space and batch, reversal,
// windows, sorting orders and tensors shaped after others.
void registerTransformOps(OpRegistry& registry);

}  // namespace platform::coreml
