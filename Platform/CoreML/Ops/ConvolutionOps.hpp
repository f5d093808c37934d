#pragma once

#include <vector>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

class OpRegistry;

// conv and conv_transpose over one or two spatial dimensions, with groups,
// dilations and every pad type.
void registerConvolutionOps(OpRegistry& registry);

// gelu(conv(x)) in one step, the form the executor gives a convolution whose
// only reader is a gelu: each tile of the product gets its bias and the
// activation while it is in the cache. Arguments: conv's, and gelu's mode.
std::vector<Tensor> convGelu(const OpArguments& arguments);

}  // namespace platform::coreml
