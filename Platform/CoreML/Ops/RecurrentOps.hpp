#pragma once

namespace platform::coreml {

class OpRegistry;

// lstm: forward, reverse and bidirectional, with peepholes and cell clipping.
void registerRecurrentOps(OpRegistry& registry);

}  // namespace platform::coreml
