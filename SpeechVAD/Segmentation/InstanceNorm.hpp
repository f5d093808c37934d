#pragma once

#include <cstdint>

#include "MLXCommon/Module/Module.hpp"

namespace speechvad {

using mlxcommon::MLXArray;

// Normalises x [B, T, C] over time per channel, then "weight" · x + "bias".
class InstanceNorm : public mlxcommon::Module {
public:
    explicit InstanceNorm(std::int64_t dimensions);

    MLXArray operator()(const MLXArray& x) const;
};

}  // namespace speechvad
