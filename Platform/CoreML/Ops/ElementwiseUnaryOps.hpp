#pragma once

namespace platform::coreml {

class OpRegistry;

// abs, exp, log, sqrt, rsqrt, inverse, square, sin, cos, tanh, erf, floor,
// ceil, round, sign, logical_not, clip and cast.
void registerElementwiseUnaryOps(OpRegistry& registry);

}  // namespace platform::coreml
