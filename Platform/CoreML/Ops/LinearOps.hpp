#pragma once

namespace platform::coreml {

class OpRegistry;

// linear, matmul (with transposes and broadcast batches) and two-operand einsum.
void registerLinearOps(OpRegistry& registry);

}  // namespace platform::coreml
