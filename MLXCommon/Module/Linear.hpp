#pragma once

#include "MLXCommon/Module/Module.hpp"

namespace mlxcommon {

// y = x · weightᵀ + bias, with "weight" [output, input] and an optional "bias" [output].
class Linear : public Module {
public:
    Linear(std::int64_t inputDimensions, std::int64_t outputDimensions, bool bias = true);

    virtual MLXArray operator()(const MLXArray& x) const;

    bool hasBias() const { return hasParameter("bias"); }

protected:
    // For derived layers that register their own parameters.
    Linear() = default;
    MLXArray addBias(MLXArray y) const;
};

}  // namespace mlxcommon
