#include "Qwen3ASR/Decoder/TextDecoderLayer.hpp"

#include "Platform/MLX/Ops/Elementwise.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

TextDecoderLayer::TextDecoderLayer(const TextDecoderConfig& config, bool quantized)
    : selfAttn_(std::make_shared<TextAttention>(config, quantized)),
      mlp_(std::make_shared<TextMLP>(config, quantized)),
      inputLayerNorm_(std::make_shared<mlxcommon::RMSNorm>(config.hiddenSize, config.rmsNormEps)),
      postAttentionLayerNorm_(std::make_shared<mlxcommon::RMSNorm>(config.hiddenSize, config.rmsNormEps)) {
    registerChild("selfAttn", selfAttn_);
    registerChild("mlp", mlp_);
    registerChild("inputLayerNorm", inputLayerNorm_);
    registerChild("postAttentionLayerNorm", postAttentionLayerNorm_);
}

std::pair<MLXArray, std::pair<MLXArray, MLXArray>> TextDecoderLayer::operator()(
    const MLXArray& x, const DecoderMask& mask, const std::optional<std::pair<MLXArray, MLXArray>>& cache) const {
    auto [attended, entry] = (*selfAttn_)((*inputLayerNorm_)(x), mask, cache);
    MLXArray h = mlx::add(x, attended);
    return {mlx::add(h, (*mlp_)((*postAttentionLayerNorm_)(h))), entry};
}

}  // namespace qwen3asr
