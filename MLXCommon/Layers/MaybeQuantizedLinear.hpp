#pragma once

#include <memory>

#include "MLXCommon/Module/Linear.hpp"

namespace mlxcommon {

// A plain linear layer when `bits` is 0 or less, else a quantized one (affine
// mode) with that group size and bit width.
std::shared_ptr<Linear> makeMaybeQuantizedLinear(std::int64_t inputDimensions, std::int64_t outputDimensions,
                                                 bool bias, int groupSize, int bits);

}  // namespace mlxcommon
