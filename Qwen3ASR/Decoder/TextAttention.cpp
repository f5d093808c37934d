#include "Qwen3ASR/Decoder/TextAttention.hpp"

#include <cmath>

#include "MLXCommon/Attention/SDPA.hpp"
#include "MLXCommon/Module/QuantizedLinear.hpp"
#include "Platform/MLX/HalfPrecisionCaches.hpp"
#include "Platform/MLX/Ops/Rope.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

namespace qwen3asr {

namespace mlx = platform::mlx;
using platform::mlx::fast::AttentionMask;

std::shared_ptr<mlxcommon::Linear> makeProjection(const TextDecoderConfig& config, std::int64_t in, std::int64_t out,
                                                  bool quantized) {
    if (quantized)
        return std::make_shared<mlxcommon::QuantizedLinear>(in, out, false, static_cast<int>(config.groupSize),
                                                            static_cast<int>(config.bits));
    return std::make_shared<mlxcommon::Linear>(in, out, false);
}

TextAttention::TextAttention(const TextDecoderConfig& config, bool quantized)
    : numHeads_(static_cast<int>(config.numHeads)), numKVHeads_(static_cast<int>(config.numKVHeads)),
      headDim_(static_cast<int>(config.headDim)), scale_(1.0f / std::sqrt(static_cast<float>(config.headDim))),
      ropeTheta_(config.ropeTheta),
      qProj_(makeProjection(config, config.hiddenSize, config.numHeads * config.headDim, quantized)),
      kProj_(makeProjection(config, config.hiddenSize, config.numKVHeads * config.headDim, quantized)),
      vProj_(makeProjection(config, config.hiddenSize, config.numKVHeads * config.headDim, quantized)),
      oProj_(makeProjection(config, config.numHeads * config.headDim, config.hiddenSize, quantized)),
      qNorm_(std::make_shared<mlxcommon::RMSNorm>(config.headDim, config.rmsNormEps)),
      kNorm_(std::make_shared<mlxcommon::RMSNorm>(config.headDim, config.rmsNormEps)) {
    registerChild("qProj", qProj_);
    registerChild("kProj", kProj_);
    registerChild("vProj", vProj_);
    registerChild("oProj", oProj_);
    registerChild("qNorm", qNorm_);
    registerChild("kNorm", kNorm_);
}

std::pair<MLXArray, std::pair<MLXArray, MLXArray>> TextAttention::operator()(
    const MLXArray& x, const DecoderMask& mask, const std::optional<std::pair<MLXArray, MLXArray>>& cache) const {
    const std::int64_t b = x.dim(0), l = x.dim(1);
    const std::vector<MLXArray> qkv = mlxcommon::applyToOneInput(x, {qProj_.get(), kProj_.get(), vProj_.get()});
    MLXArray q = (*qNorm_)(mlx::reshape(qkv[0], {b, l, numHeads_, headDim_}));
    MLXArray k = (*kNorm_)(mlx::reshape(qkv[1], {b, l, numKVHeads_, headDim_}));
    MLXArray v = mlx::reshape(qkv[2], {b, l, numKVHeads_, headDim_});
    q = mlx::transpose(q, {0, 2, 1, 3});
    k = mlx::transpose(k, {0, 2, 1, 3});
    v = mlx::transpose(v, {0, 2, 1, 3});
    const int offset = cache ? static_cast<int>(cache->first.dim(2)) : 0;
    q = mlx::fast::rope(q, headDim_, false, ropeTheta_, 1.0f, offset);
    k = mlx::fast::rope(k, headDim_, false, ropeTheta_, 1.0f, offset);
    // In the cache's own element type, so that appending keeps its type and grows it in place.
    const mlx::Dtype kept = mlx::cacheDtype(k.dtype());
    k = k.astype(kept);
    v = v.astype(kept);
    MLXArray keys = cache ? mlx::appendAlong(cache->first, k, 2) : k.contiguous();
    MLXArray values = cache ? mlx::appendAlong(cache->second, v, 2) : v.contiguous();
    AttentionMask attention = mask.array    ? AttentionMask::fromArray(*mask.array)
                              : mask.causal ? AttentionMask::causal()
                                            : AttentionMask::none();
    MLXArray merged = mlxcommon::SDPA::attendAndMerge(q, keys, values, scale_, attention);
    return {(*oProj_)(merged), {keys, values}};
}

}  // namespace qwen3asr
