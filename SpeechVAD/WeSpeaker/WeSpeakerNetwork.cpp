#include "SpeechVAD/WeSpeaker/WeSpeakerNetwork.hpp"

#include <string>

#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Reductions.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

BasicBlock::BasicBlock(std::int64_t input, std::int64_t output, int stride)
    : conv1_(std::make_shared<Conv2d>(input, output, 3, stride, 1)), conv2_(std::make_shared<Conv2d>(output, output, 3, 1, 1)) {
    registerChild("conv1", conv1_);
    registerChild("conv2", conv2_);
    if (stride != 1 || input != output) {
        shortcut_ = std::make_shared<Conv2d>(input, output, 1, stride, 0);
        registerChild("shortcut", shortcut_);
    }
}

MLXArray BasicBlock::operator()(const MLXArray& x) const {
    MLXArray out = (*conv2_)(mlx::relu((*conv1_)(x)));
    return mlx::relu(out + (shortcut_ ? (*shortcut_)(x) : x));
}

WeSpeakerNetwork::WeSpeakerNetwork()
    : conv1_(std::make_shared<Conv2d>(1, 32, 3, 1, 1)), embedding_(std::make_shared<mlxcommon::Linear>(5120, 256)) {
    struct Stage { int blocks; std::int64_t input, output; int stride; };
    const Stage stages[] = {{3, 32, 32, 1}, {4, 32, 64, 2}, {6, 64, 128, 2}, {3, 128, 256, 2}};
    registerChild("conv1", conv1_);
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<std::shared_ptr<BasicBlock>> blocks;
        for (int n = 0; n < stages[k].blocks; ++n)
            blocks.push_back(std::make_shared<BasicBlock>(n == 0 ? stages[k].input : stages[k].output, stages[k].output,
                                                          n == 0 ? stages[k].stride : 1));
        registerChildList("layer" + std::to_string(k + 1), {blocks.begin(), blocks.end()});
        layers_.push_back(std::move(blocks));
    }
    registerChild("embedding", embedding_);
}

MLXArray WeSpeakerNetwork::operator()(const MLXArray& x) const {
    MLXArray y = mlx::relu((*conv1_)(mlx::swapaxes(x, 1, 2)));
    for (const auto& layer : layers_)
        for (const auto& block : layer) y = (*block)(y);
    // [1, 10, T', 256] → [1, T', 256 · 10], channel c at frequency f in c · 10 + f.
    const std::int64_t frames = y.dim(2);
    MLXArray features = mlx::reshape(mlx::transpose(y, {0, 2, 3, 1}), {1, frames, 2560});
    MLXArray mean = mlx::mean(features, 1);
    MLXArray deviation = mlx::sqrt(mlx::variance(features, 1) + 1e-10);
    MLXArray e = (*embedding_)(mlx::concatenate({mean, deviation}, -1));
    return e / mlx::sqrt(mlx::sum(e * e, -1, true) + 1e-10);
}

}  // namespace speechvad
