#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MLXCommon/Module/Linear.hpp"

namespace qwen3asr {

using mlxcommon::MLXArray;

// Multi-head self-attention of the audio encoder. Rows attend only inside
// their window: the windows are given as boundaries [0, b1, …, S] and each is
// attended on its own, so no S × S mask is ever built.
class AudioSelfAttention : public mlxcommon::Module {
public:
    AudioSelfAttention(std::int64_t hiddenSize, std::int64_t numHeads);

    // x [B, S, width]; `windows` the boundaries along S (empty: one window).
    MLXArray operator()(const MLXArray& x, const std::vector<std::int64_t>& windows) const;

    std::int64_t numHeads() const { return numHeads_; }
    std::int64_t headDim() const { return headDim_; }
    mlxcommon::Linear& qProj() const { return *qProj_; }
    mlxcommon::Linear& kProj() const { return *kProj_; }
    mlxcommon::Linear& vProj() const { return *vProj_; }
    mlxcommon::Linear& outProj() const { return *outProj_; }

private:
    std::int64_t numHeads_;
    std::int64_t headDim_;
    float scale_;
    std::shared_ptr<mlxcommon::Linear> qProj_, kProj_, vProj_, outProj_;
};

}  // namespace qwen3asr
