#include "MLXCommon/Layers/MaybeQuantizedLinear.hpp"

#include "MLXCommon/Module/QuantizedLinear.hpp"

namespace mlxcommon {

std::shared_ptr<Linear> makeMaybeQuantizedLinear(std::int64_t inputDimensions, std::int64_t outputDimensions,
                                                 bool bias, int groupSize, int bits) {
    if (bits <= 0) return std::make_shared<Linear>(inputDimensions, outputDimensions, bias);
    return std::make_shared<QuantizedLinear>(inputDimensions, outputDimensions, bias, groupSize, bits);
}

}  // namespace mlxcommon
