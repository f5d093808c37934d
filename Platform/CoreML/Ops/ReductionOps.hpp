#pragma once

namespace platform::coreml {

class OpRegistry;

// reduce_sum, reduce_mean, reduce_max, reduce_min, reduce_prod,
// reduce_l2_norm, reduce_log_sum_exp, reduce_argmax and reduce_argmin.
void registerReductionOps(OpRegistry& registry);

}  // namespace platform::coreml
