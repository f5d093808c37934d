#include "Qwen3ASR/Encoder/AudioEncoderLayer.hpp"

#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

AudioEncoderLayer::AudioEncoderLayer(std::int64_t hiddenSize, std::int64_t numHeads, std::int64_t ffnDim,
                                     float layerNormEps)
    : selfAttn_(std::make_shared<AudioSelfAttention>(hiddenSize, numHeads)),
      selfAttnLayerNorm_(std::make_shared<mlxcommon::LayerNorm>(hiddenSize, layerNormEps)),
      fc1_(std::make_shared<mlxcommon::Linear>(hiddenSize, ffnDim, true)),
      fc2_(std::make_shared<mlxcommon::Linear>(ffnDim, hiddenSize, true)),
      finalLayerNorm_(std::make_shared<mlxcommon::LayerNorm>(hiddenSize, layerNormEps)) {
    registerChild("self_attn", selfAttn_);
    registerChild("self_attn_layer_norm", selfAttnLayerNorm_);
    registerChild("fc1", fc1_);
    registerChild("fc2", fc2_);
    registerChild("final_layer_norm", finalLayerNorm_);
}

MLXArray AudioEncoderLayer::operator()(const MLXArray& x, const std::vector<std::int64_t>& windows) const {
    MLXArray h = mlx::add(x, (*selfAttn_)((*selfAttnLayerNorm_)(x), windows));
    return mlx::add(h, (*fc2_)(mlx::gelu((*fc1_)((*finalLayerNorm_)(h)))));
}

}  // namespace qwen3asr
