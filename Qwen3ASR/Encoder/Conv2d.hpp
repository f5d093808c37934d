#pragma once

#include <cstdint>

#include "MLXCommon/Module/Module.hpp"

namespace qwen3asr {

using mlxcommon::MLXArray;

// A square 2-D convolution with bias in MLX's channel-last layout: "weight"
// [out, k, k, in] and "bias" [out]; input [N, H, W, in] to [N, H', W', out].
class Conv2d : public mlxcommon::Module {
public:
    // Zero placeholders, replaced by the weight loader.
    Conv2d(std::int64_t inputChannels, std::int64_t outputChannels, int kernelSize, int stride, int padding);

    MLXArray operator()(const MLXArray& x) const;

private:
    int stride_;
    int padding_;
};

}  // namespace qwen3asr
