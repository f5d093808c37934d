#include "SpeechVAD/Segmentation/SincNet.hpp"

#include <algorithm>

#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "SpeechVAD/Layers/MaxPool1d.hpp"

namespace speechvad {

namespace mlx = platform::mlx;

SincNet::SincNet(const SegmentationConfig& config) : wavNorm_(std::make_shared<InstanceNorm>(1)) {
    const std::size_t stages =
        std::min({config.sincnetFilters.size(), config.sincnetKernelSizes.size(), config.sincnetStrides.size()});
    std::int64_t input = 1;
    for (std::size_t i = 0; i < stages; ++i) {
        const std::int64_t output = config.sincnetFilters[i];
        conv_.push_back(std::make_shared<Conv1d>(
            input, output, config.sincnetKernelSizes[i], Conv1d::Options{static_cast<int>(config.sincnetStrides[i]), 0, true}));
        norm_.push_back(std::make_shared<InstanceNorm>(output));
        input = output;
    }
    registerChild("wav_norm", wavNorm_);
    registerChildList("conv", {conv_.begin(), conv_.end()});
    registerChildList("norm", {norm_.begin(), norm_.end()});
}

MLXArray SincNet::operator()(const MLXArray& w) const {
    MLXArray x = (*wavNorm_)(mlx::swapaxes(w, 1, 2));
    for (std::size_t i = 0; i < conv_.size(); ++i) {
        x = (*conv_[i])(x);
        if (i == 0) x = mlx::abs(x);
        x = mlx::leakyRelu((*norm_[i])(maxPool1d(x, 3, 3)), 0.01f);
    }
    return mlx::swapaxes(x, 1, 2);
}

}  // namespace speechvad
