#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "MLXCommon/Module/Linear.hpp"
#include "MLXCommon/Module/RMSNorm.hpp"
#include "Qwen3ASR/Config/TextDecoderConfig.hpp"
#include "Qwen3ASR/Decoder/KVCache.hpp"

namespace qwen3asr {

using mlxcommon::MLXArray;

// What masks a decoder call: an explicit additive array, the causal rule
// over cached and new positions, or nothing.
struct DecoderMask {
    std::optional<MLXArray> array;
    bool causal = false;
};

// Grouped-query attention with per-head query and key RMS norms and
// half-split rotary positions. The projections are plain linear layers, or
// quantized ones (affine, the configuration's group size and bits).
class TextAttention : public mlxcommon::Module {
public:
    TextAttention(const TextDecoderConfig& config, bool quantized);

    std::pair<MLXArray, std::pair<MLXArray, MLXArray>> operator()(
        const MLXArray& x, const DecoderMask& mask, const std::optional<std::pair<MLXArray, MLXArray>>& cache) const;

    mlxcommon::Linear& qProj() const { return *qProj_; }
    mlxcommon::Linear& kProj() const { return *kProj_; }
    mlxcommon::Linear& vProj() const { return *vProj_; }
    mlxcommon::Linear& oProj() const { return *oProj_; }
    mlxcommon::RMSNorm& qNorm() const { return *qNorm_; }
    mlxcommon::RMSNorm& kNorm() const { return *kNorm_; }

private:
    int numHeads_, numKVHeads_, headDim_;
    float scale_, ropeTheta_;
    std::shared_ptr<mlxcommon::Linear> qProj_, kProj_, vProj_, oProj_;
    std::shared_ptr<mlxcommon::RMSNorm> qNorm_, kNorm_;
};

// A projection of the decoder: quantized or plain, without bias.
std::shared_ptr<mlxcommon::Linear> makeProjection(const TextDecoderConfig& config, std::int64_t in, std::int64_t out,
                                                  bool quantized);

}  // namespace qwen3asr
