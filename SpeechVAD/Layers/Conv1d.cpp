#include "SpeechVAD/Layers/Conv1d.hpp"

#include <cmath>

#include "Platform/MLX/Ops/Convolution.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Random.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

Conv1d::Conv1d(std::int64_t inputChannels, std::int64_t outputChannels, std::int64_t kernelSize, Options options)
    : options_(options) {
    const double scale = std::sqrt(1.0 / static_cast<double>(inputChannels * kernelSize));
    registerParameter("weight", mlx::random::uniform(-scale, scale, {outputChannels, kernelSize, inputChannels}));
    if (options.bias) registerParameter("bias", mlx::random::uniform(-scale, scale, {outputChannels}));
}

MLXArray Conv1d::operator()(const MLXArray& x) const {
    MLXArray y = mlx::conv1d(x, parameter("weight"), options_.stride, options_.padding);
    return hasParameter("bias") ? mlx::add(y, parameter("bias")) : y;
}

}  // namespace speechvad
