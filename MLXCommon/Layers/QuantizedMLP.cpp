#include "MLXCommon/Layers/QuantizedMLP.hpp"

#include "MLXCommon/Layers/MaybeQuantizedLinear.hpp"

namespace mlxcommon {

QuantizedMLP::QuantizedMLP(std::int64_t hiddenSize, std::int64_t intermediateSize, int groupSize, int bits)
    : MLP(makeMaybeQuantizedLinear(hiddenSize, intermediateSize, false, groupSize, bits),
          makeMaybeQuantizedLinear(hiddenSize, intermediateSize, false, groupSize, bits),
          makeMaybeQuantizedLinear(intermediateSize, hiddenSize, false, groupSize, bits)) {}

}  // namespace mlxcommon
