#include "SpeechVAD/Segmentation/SegmentationModel.hpp"

#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Reductions.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace speechvad {
namespace {

namespace mlx = platform::mlx;

std::shared_ptr<LSTMStack> lstmStack(const SegmentationConfig& config) {
    std::vector<std::shared_ptr<LSTMLayer>> layers;
    for (std::int64_t k = 0; k < config.lstmNumLayers; ++k)
        layers.push_back(std::make_shared<LSTMLayer>(k == 0 ? config.sincnetFilters.back() : 2 * config.lstmHiddenSize,
                                                     config.lstmHiddenSize));
    return std::make_shared<LSTMStack>(std::move(layers));
}

}  // namespace

SegmentationModel::SegmentationModel(const SegmentationConfig& config)
    : config_(config), sincnet_(std::make_shared<SincNet>(config)), lstmFwd_(lstmStack(config)),
      lstmBwd_(lstmStack(config)),
      classifier_(std::make_shared<mlxcommon::Linear>(config.linearHiddenSize, config.numClasses)) {
    for (std::int64_t k = 0; k < config.linearNumLayers; ++k)
        linear_.push_back(std::make_shared<mlxcommon::Linear>(k == 0 ? 2 * config.lstmHiddenSize : config.linearHiddenSize,
                                                              config.linearHiddenSize));
    registerChild("sincnet", sincnet_);
    registerChild("lstm_fwd", lstmFwd_);
    registerChild("lstm_bwd", lstmBwd_);
    registerChildList("linear", {linear_.begin(), linear_.end()});
    registerChild("classifier", classifier_);
}

MLXArray SegmentationModel::operator()(const MLXArray& w) const {
    MLXArray h = runBiLSTM(mlx::swapaxes((*sincnet_)(w), 1, 2), *lstmFwd_, *lstmBwd_);
    for (const auto& layer : linear_) h = mlx::leakyRelu((*layer)(h), 0.01f);
    return mlx::softmax((*classifier_)(h), -1);
}

MLXArray SegmentationModel::speechProbability(const MLXArray& probabilities) {
    const int last = probabilities.ndim() - 1;
    return 1.0 - mlx::squeeze(mlx::sliceAxis(probabilities, last, 0, 1), {last});
}

}  // namespace speechvad
