#pragma once

#include "MLXCommon/Module/Module.hpp"

namespace mlxcommon {

// (x − mean) / √(variance + eps) · "weight" + "bias" over the last axis.
class LayerNorm : public Module {
public:
    explicit LayerNorm(std::int64_t dimensions, float eps = 1e-5f);

    MLXArray operator()(const MLXArray& x) const;

private:
    float eps_;
};

}  // namespace mlxcommon
