#pragma once

namespace platform::coreml {

class OpRegistry;

// read_state, write_state and coreml_update_state. The kernels only pass
// values through; the program writes a step's result into its state.
void registerStateOps(OpRegistry& registry);

}  // namespace platform::coreml
