#pragma once

#include "MLXCommon/Layers/MLP.hpp"

namespace mlxcommon {

// The gated MLP with children made by makeMaybeQuantizedLinear: quantized
// for a positive bit width, plain otherwise.
class QuantizedMLP : public MLP {
public:
    QuantizedMLP(std::int64_t hiddenSize, std::int64_t intermediateSize, int groupSize, int bits);
};

}  // namespace mlxcommon
