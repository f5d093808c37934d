#pragma once

#include "MLXCommon/Module/Module.hpp"

namespace mlxcommon {

// x / √(mean(x²) + eps) · "weight" over the last axis.
class RMSNorm : public Module {
public:
    explicit RMSNorm(std::int64_t dimensions, float eps = 1e-5f);

    MLXArray operator()(const MLXArray& x) const;

private:
    float eps_;
};

}  // namespace mlxcommon
