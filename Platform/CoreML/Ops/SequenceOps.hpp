#pragma once

namespace platform::coreml {

class OpRegistry;

// topk, cumsum, band_part, one_hot and non_maximum_suppression.
void registerSequenceOps(OpRegistry& registry);

}  // namespace platform::coreml
