#pragma once

namespace platform::coreml {

class OpRegistry;

// scaled_dot_product_attention with an optional boolean or additive mask.
void registerAttentionOps(OpRegistry& registry);

}  // namespace platform::coreml
