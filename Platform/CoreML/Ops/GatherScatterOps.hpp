#pragma once

namespace platform::coreml {

class OpRegistry;

// gather, gather_along_axis, gather_nd, scatter and scatter_along_axis.
void registerGatherScatterOps(OpRegistry& registry);

}  // namespace platform::coreml
