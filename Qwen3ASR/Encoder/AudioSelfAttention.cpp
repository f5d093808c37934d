#include "Qwen3ASR/Encoder/AudioSelfAttention.hpp"

#include <cmath>

#include "MLXCommon/Attention/SDPA.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;

AudioSelfAttention::AudioSelfAttention(std::int64_t hiddenSize, std::int64_t numHeads)
    : numHeads_(numHeads), headDim_(hiddenSize / numHeads),
      scale_(1.0f / std::sqrt(static_cast<float>(hiddenSize / numHeads))),
      qProj_(std::make_shared<mlxcommon::Linear>(hiddenSize, hiddenSize, true)),
      kProj_(std::make_shared<mlxcommon::Linear>(hiddenSize, hiddenSize, true)),
      vProj_(std::make_shared<mlxcommon::Linear>(hiddenSize, hiddenSize, true)),
      outProj_(std::make_shared<mlxcommon::Linear>(hiddenSize, hiddenSize, true)) {
    registerChild("q_proj", qProj_);
    registerChild("k_proj", kProj_);
    registerChild("v_proj", vProj_);
    registerChild("out_proj", outProj_);
}

MLXArray AudioSelfAttention::operator()(const MLXArray& x, const std::vector<std::int64_t>& windows) const {
    MLXArray q = (*qProj_)(x), k = (*kProj_)(x), v = (*vProj_)(x);
    const int heads = static_cast<int>(numHeads_), width = static_cast<int>(headDim_);
    if (windows.size() <= 2) return (*outProj_)(mlxcommon::SDPA::multiHead(q, k, v, heads, width, scale_));
    std::vector<MLXArray> parts;
    for (std::size_t w = 0; w + 1 < windows.size(); ++w) {
        const std::int64_t start = windows[w], stop = windows[w + 1];
        if (stop <= start) continue;
        parts.push_back(mlxcommon::SDPA::multiHead(mlx::sliceAxis(q, 1, start, stop), mlx::sliceAxis(k, 1, start, stop),
                                                   mlx::sliceAxis(v, 1, start, stop), heads, width, scale_));
    }
    return (*outProj_)(mlx::concatenate(parts, 1));
}

}  // namespace qwen3asr
