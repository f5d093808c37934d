#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Qwen3ASR/Decoder/TextDecoderLayer.hpp"

namespace qwen3asr {

// The text decoder shared by the float and the quantized twin: the layers,
// the final norm and the forward pass. The twins supply the token embedding.
// Returns hidden states, never logits; the model keeps no cache of its own.
class TextModel : public mlxcommon::Module {
public:
    const TextDecoderConfig& config() const { return config_; }

    // Token ids of any shape to [..., hiddenSize] float32 rows.
    virtual MLXArray embeddings(const MLXArray& ids) const = 0;

    // Hidden states [B, L, hiddenSize] after the final norm, and the cache one
    // call longer. `inputsEmbeds` wins over `inputIds`; one must be given.
    // Without a mask, L > 1 is causal over cached and new positions and L = 1
    // sees every position. A given cache needs one entry per layer.
    std::pair<MLXArray, KVCache> operator()(const std::optional<MLXArray>& inputIds,
                                            const std::optional<MLXArray>& inputsEmbeds,
                                            const std::optional<MLXArray>& attentionMask,
                                            const std::optional<KVCache>& cache) const;
    std::pair<MLXArray, KVCache> decode(const MLXArray& inputsEmbeds, const std::optional<MLXArray>& attentionMask,
                                        const std::optional<KVCache>& cache) const;

    const std::vector<std::shared_ptr<TextDecoderLayer>>& layers() const { return layers_; }
    mlxcommon::RMSNorm& norm() const { return *norm_; }

protected:
    TextModel(const TextDecoderConfig& config, bool quantized);

private:
    TextDecoderConfig config_;
    std::vector<std::shared_ptr<TextDecoderLayer>> layers_;
    std::shared_ptr<mlxcommon::RMSNorm> norm_;
};

}  // namespace qwen3asr
