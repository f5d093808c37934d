#pragma once

namespace platform::coreml {

class OpRegistry;

// topk, cumsum, band_part and one_hot.
void registerSequenceOps(OpRegistry& registry);

}  // namespace platform::coreml
