#pragma once

namespace platform::coreml {

class OpRegistry;

// classify: a classifier's predicted label and its probabilities by label.
void registerClassifierOps(OpRegistry& registry);

}  // namespace platform::coreml
