#pragma once

namespace platform::coreml {

class OpRegistry;

// The weight-compression operations, evaluated once at load:
// constexpr_affine_dequantize, constexpr_lut_to_dense (both the per-tensor and
// the blockwise, vector form), constexpr_blockwise_shift_scale,
// constexpr_sparse_to_dense and constexpr_cast; and quantize and dequantize,
// their counterparts at run time.
void registerConstexprOps(OpRegistry& registry);

}  // namespace platform::coreml
