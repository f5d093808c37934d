#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "Qwen3ASR/Decoder/TextAttention.hpp"
#include "Qwen3ASR/Decoder/TextMLP.hpp"

namespace qwen3asr {

// One pre-norm decoder layer: attention and the gated MLP, each with a residual.
class TextDecoderLayer : public mlxcommon::Module {
public:
    TextDecoderLayer(const TextDecoderConfig& config, bool quantized);

    std::pair<MLXArray, std::pair<MLXArray, MLXArray>> operator()(
        const MLXArray& x, const DecoderMask& mask, const std::optional<std::pair<MLXArray, MLXArray>>& cache) const;

    TextAttention& selfAttn() const { return *selfAttn_; }
    TextMLP& mlp() const { return *mlp_; }
    mlxcommon::RMSNorm& inputLayerNorm() const { return *inputLayerNorm_; }
    mlxcommon::RMSNorm& postAttentionLayerNorm() const { return *postAttentionLayerNorm_; }

private:
    std::shared_ptr<TextAttention> selfAttn_;
    std::shared_ptr<TextMLP> mlp_;
    std::shared_ptr<mlxcommon::RMSNorm> inputLayerNorm_, postAttentionLayerNorm_;
};

}  // namespace qwen3asr
