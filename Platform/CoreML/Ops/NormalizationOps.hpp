#pragma once

#include <vector>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

class OpRegistry;

// layer_norm, batch_norm, instance_norm and l2_norm.
void registerNormalizationOps(OpRegistry& registry);

// add(x, y) and the layer_norm of that sum over its last axis in one step,
// the form the executor gives a residual sum that a layer norm reads: each
// row is summed and normalized while it is in the cache. Arguments: add's
// x and y, layer_norm's gamma, beta and epsilon. Results: the sum, the norm.
std::vector<Tensor> addLayerNorm(const OpArguments& arguments);

}  // namespace platform::coreml
