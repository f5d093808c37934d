#pragma once

namespace platform::coreml {

class OpRegistry;

// The weight-compression operations, evaluated once at load:
// constexpr_affine_dequantize, constexpr_lut_to_dense (both the per-tensor and
// the blockwise, vector form) and constexpr_blockwise_shift_scale.
void registerConstexprOps(OpRegistry& registry);

}  // namespace platform::coreml
