#pragma once

#include <vector>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

class OpRegistry;

// scaled_dot_product_attention with an optional boolean or additive mask.
void registerAttentionOps(OpRegistry& registry);

// softmax(query·keyᵀ·scale + attn_mask)·value in one step, the form the
// executor gives a program's chain of matmul, scaling, mask, softmax and
// matmul. Arguments: query, key, value, scale (a scalar), optional attn_mask,
// and keys_turned / values_turned when key is [..., E, S] and value [..., Ev, S].
std::vector<Tensor> fusedAttention(const OpArguments& arguments);

}  // namespace platform::coreml
