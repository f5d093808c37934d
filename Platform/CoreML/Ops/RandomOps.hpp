#pragma once

namespace platform::coreml {

class OpRegistry;

// random_uniform, random_normal, random_bernoulli and random_categorical.
void registerRandomOps(OpRegistry& registry);

}  // namespace platform::coreml
