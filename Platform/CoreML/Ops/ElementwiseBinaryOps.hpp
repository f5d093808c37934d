#pragma once

#include <vector>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

class OpRegistry;

// a·b + c·d, all four broadcasting, in one pass: the form the executor gives
// a sum of two products read by nothing else (a cache blended with this
// step's column through its masks).
std::vector<Tensor> sumOfProducts(const OpArguments& arguments);
// The same of four tensors, into a tensor of its own; halves are widened.
Tensor sumOfProductsOf(const Tensor& a, const Tensor& b, const Tensor& c, const Tensor& d);

// add, sub, mul, real_div, pow, maximum, minimum, floor_div, mod, the
// comparisons, logical_and/or/xor and select, all broadcasting.
void registerElementwiseBinaryOps(OpRegistry& registry);

}  // namespace platform::coreml
