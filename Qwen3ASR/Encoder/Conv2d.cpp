#include "Qwen3ASR/Encoder/Conv2d.hpp"

#include "Platform/MLX/Ops/Convolution.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

Conv2d::Conv2d(std::int64_t inputChannels, std::int64_t outputChannels, int kernelSize, int stride, int padding)
    : stride_(stride), padding_(padding) {
    registerParameter("weight", mlx::zeros({outputChannels, kernelSize, kernelSize, inputChannels}));
    registerParameter("bias", mlx::zeros({outputChannels}));
}

MLXArray Conv2d::operator()(const MLXArray& x) const {
    return mlx::add(mlx::conv2d(x, parameter("weight"), {stride_, stride_}, {padding_, padding_}), parameter("bias"));
}

}  // namespace qwen3asr
