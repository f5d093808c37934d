#pragma once

namespace platform::coreml {

class OpRegistry;

// layer_norm, batch_norm, instance_norm and l2_norm.
void registerNormalizationOps(OpRegistry& registry);

}  // namespace platform::coreml
