#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "MLXCommon/Module/LayerNorm.hpp"
#include "MLXCommon/Module/Linear.hpp"
#include "Qwen3ASR/Config/Qwen3AudioEncoderConfig.hpp"
#include "Qwen3ASR/Encoder/AudioEncoderLayer.hpp"
#include "Qwen3ASR/Encoder/Conv2d.hpp"

namespace qwen3asr {

// Log-mel features to audio embeddings of the text decoder's width: a stem
// of three stride-2 convolutions over chunks of 2 · nWindow frames (13 rows
// per full chunk), sinusoidal positions restarting in every chunk,
// transformer layers attending inside windows of nWindowInfer frames, and a
// two-layer projector. One forward pass at a time (the position tables are
// cached without a lock).
class Qwen3AudioEncoder : public mlxcommon::Module {
public:
    explicit Qwen3AudioEncoder(const Qwen3AudioEncoderConfig& config);

    // mel [B, 128, T] with T ≥ 1 to [S, outputDim]; only batch item 0 is encoded.
    MLXArray operator()(const MLXArray& mel) const;

    const Qwen3AudioEncoderConfig& config() const { return config_; }
    // Output rows for T mel frames: 13 per full chunk plus ⌈rest / 8⌉.
    std::int64_t getOutputLength(std::int64_t frames) const;
    // The attention window boundaries [0, …, S] for T frames encoded to S rows.
    std::vector<std::int64_t> attentionWindows(std::int64_t frames) const;
    std::size_t cachedPositionTableCount() const { return cachedPosEmbeddings_.size(); }

    Conv2d& conv2d1() const { return *conv2d1_; }
    Conv2d& conv2d2() const { return *conv2d2_; }
    Conv2d& conv2d3() const { return *conv2d3_; }
    mlxcommon::Linear& convOut() const { return *convOut_; }
    mlxcommon::LayerNorm& lnPost() const { return *lnPost_; }
    mlxcommon::Linear& proj1() const { return *proj1_; }
    mlxcommon::Linear& proj2() const { return *proj2_; }
    const std::vector<std::shared_ptr<AudioEncoderLayer>>& layers() const { return layers_; }

    // [1, seqLen, dModel]: sines in the first half of each row, cosines in the second.
    static MLXArray createSinusoidalPositionEmbeddings(std::int64_t seqLen, std::int64_t dModel);

private:
    std::int64_t chunkLength() const { return 2 * config_.nWindow; }
    const MLXArray& positionTable(std::int64_t length) const;
    MLXArray stem(const MLXArray& mel, const std::vector<std::int64_t>& lengths) const;

    Qwen3AudioEncoderConfig config_;
    mutable std::map<std::int64_t, MLXArray> cachedPosEmbeddings_;
    std::shared_ptr<Conv2d> conv2d1_, conv2d2_, conv2d3_;
    std::shared_ptr<mlxcommon::Linear> convOut_;
    std::shared_ptr<mlxcommon::LayerNorm> lnPost_;
    std::shared_ptr<mlxcommon::Linear> proj1_, proj2_;
    std::vector<std::shared_ptr<AudioEncoderLayer>> layers_;
};

}  // namespace qwen3asr
