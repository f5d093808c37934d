#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MLXCommon/Module/LayerNorm.hpp"
#include "MLXCommon/Module/Linear.hpp"
#include "Qwen3ASR/Encoder/AudioSelfAttention.hpp"

namespace qwen3asr {

// One pre-norm transformer layer of the audio encoder (exact GELU).
class AudioEncoderLayer : public mlxcommon::Module {
public:
    AudioEncoderLayer(std::int64_t hiddenSize, std::int64_t numHeads, std::int64_t ffnDim, float layerNormEps);

    MLXArray operator()(const MLXArray& x, const std::vector<std::int64_t>& windows) const;

    AudioSelfAttention& selfAttn() const { return *selfAttn_; }
    mlxcommon::LayerNorm& selfAttnLayerNorm() const { return *selfAttnLayerNorm_; }
    mlxcommon::Linear& fc1() const { return *fc1_; }
    mlxcommon::Linear& fc2() const { return *fc2_; }
    mlxcommon::LayerNorm& finalLayerNorm() const { return *finalLayerNorm_; }

private:
    std::shared_ptr<AudioSelfAttention> selfAttn_;
    std::shared_ptr<mlxcommon::LayerNorm> selfAttnLayerNorm_;
    std::shared_ptr<mlxcommon::Linear> fc1_, fc2_;
    std::shared_ptr<mlxcommon::LayerNorm> finalLayerNorm_;
};

}  // namespace qwen3asr
