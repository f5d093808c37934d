#pragma once

namespace platform::coreml {

class OpRegistry;

// add, sub, mul, real_div, pow, maximum, minimum, floor_div, mod, the
// comparisons, logical_and/or/xor and select, all broadcasting.
void registerElementwiseBinaryOps(OpRegistry& registry);

}  // namespace platform::coreml
