#include "Qwen3ASR/Decoder/QuantizedTextModel.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

QuantizedTextModel::QuantizedTextModel(const TextDecoderConfig& config)
    : TextModel(config, true),
      embedTokens_(std::make_shared<mlxcommon::PreQuantizedEmbedding>(config.vocabSize, config.hiddenSize,
                                                                       static_cast<int>(config.groupSize),
                                                                       static_cast<int>(config.bits))) {
    registerChild("embedTokens", embedTokens_);
}

// Rows come back in the scales' type (bfloat16 in the published models);
// the CPU works in float32 throughout.
MLXArray QuantizedTextModel::embeddings(const MLXArray& ids) const {
    return (*embedTokens_)(ids).astype(mlx::Dtype::float32);
}

}  // namespace qwen3asr
