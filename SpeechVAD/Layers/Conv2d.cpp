#include "SpeechVAD/Layers/Conv2d.hpp"

#include <cmath>

#include "Platform/MLX/Ops/Convolution.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Random.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

Conv2d::Conv2d(std::int64_t inputChannels, std::int64_t outputChannels, int kernelSize, int stride, int padding)
    : stride_(stride), padding_(padding) {
    const double scale = std::sqrt(1.0 / static_cast<double>(inputChannels * kernelSize * kernelSize));
    registerParameter("weight", mlx::random::uniform(-scale, scale, {outputChannels, kernelSize, kernelSize, inputChannels}));
    registerParameter("bias", mlx::random::uniform(-scale, scale, {outputChannels}));
}

MLXArray Conv2d::operator()(const MLXArray& x) const {
    return mlx::add(mlx::conv2d(x, parameter("weight"), {stride_, stride_}, {padding_, padding_}), parameter("bias"));
}

}  // namespace speechvad
