#pragma once

#include <memory>

#include "MLXCommon/Layers/PreQuantizedEmbedding.hpp"
#include "Qwen3ASR/Decoder/TextModel.hpp"

namespace qwen3asr {

// The decoder with group-quantized projections and a pre-quantized token
// table, which also serves as the tied output head.
class QuantizedTextModel : public TextModel {
public:
    explicit QuantizedTextModel(const TextDecoderConfig& config);

    MLXArray embeddings(const MLXArray& ids) const override;
    // Hidden states [..., hiddenSize] to vocabulary logits [..., vocabSize].
    MLXArray logits(const MLXArray& hidden) const { return embedTokens_->asLinear(hidden); }

    mlxcommon::PreQuantizedEmbedding& embedTokens() const { return *embedTokens_; }

private:
    std::shared_ptr<mlxcommon::PreQuantizedEmbedding> embedTokens_;
};

}  // namespace qwen3asr
