#include "Qwen3ASR/Decoder/FloatTextModel.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

FloatTextModel::FloatTextModel(const TextDecoderConfig& config)
    : TextModel(config, false),
      embedTokens_(std::make_shared<mlxcommon::Embedding>(config.vocabSize, config.hiddenSize)) {
    registerChild("embedTokens", embedTokens_);
}

MLXArray FloatTextModel::embeddings(const MLXArray& ids) const {
    return (*embedTokens_)(ids).astype(mlx::Dtype::float32);
}

}  // namespace qwen3asr
