#pragma once

namespace platform::coreml {

class OpRegistry;

// conv and conv_transpose over one or two spatial dimensions, with groups,
// dilations and every pad type.
void registerConvolutionOps(OpRegistry& registry);

}  // namespace platform::coreml
