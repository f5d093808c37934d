#pragma once

#include <cstdint>

#include "MLXCommon/Module/Module.hpp"

namespace speechvad {

using mlxcommon::MLXArray;

// A 1-D convolution in MLX's channel-last layout: "weight" [out, kernel, in]
// and an optional "bias" [out]; input [N, L, in] to [N, L', out].
class Conv1d : public mlxcommon::Module {
public:
    struct Options {
        int stride = 1;
        int padding = 0;
        bool bias = true;
    };

    // Parameters drawn uniformly from [−1/√(in·kernel), 1/√(in·kernel)].
    Conv1d(std::int64_t inputChannels, std::int64_t outputChannels, std::int64_t kernelSize, Options options);

    MLXArray operator()(const MLXArray& x) const;

private:
    Options options_;
};

}  // namespace speechvad
