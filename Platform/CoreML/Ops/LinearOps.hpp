#pragma once

#include <vector>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

class OpRegistry;

// linear, matmul (with transposes and broadcast batches) and two-operand einsum.
void registerLinearOps(OpRegistry& registry);

// gelu(linear(x)) in one step, the form the executor gives a linear layer
// whose only reader is a gelu: each tile of the product gets its bias and
// the activation while it is still in the cache. Arguments: linear's, and
// gelu's mode (EXACT or TANH_APPROXIMATION).
std::vector<Tensor> linearGelu(const OpArguments& arguments);

}  // namespace platform::coreml
