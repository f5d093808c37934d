#pragma once

namespace platform::coreml {

class OpRegistry;

// relu, sigmoid, silu, gelu (exact, tanh and sigmoid forms), softplus and softmax.
void registerActivationOps(OpRegistry& registry);

}  // namespace platform::coreml
