#include "MLXCommon/Attention/SDPA.hpp"

#include "Platform/MLX/Ops/Shapes.hpp"

namespace mlxcommon::SDPA {
namespace {

namespace mlx = platform::mlx;
using platform::mlx::fast::AttentionMask;

MLXArray splitHeads(const MLXArray& x, int heads, int headDim) {
    return mlx::transpose(mlx::reshape(x, {-1, x.dim(1), heads, headDim}), {0, 2, 1, 3});
}

}  // namespace

MLXArray multiHead(const MLXArray& q, const MLXArray& k, const MLXArray& v, int numHeads, int headDim, float scale,
                   const std::optional<MLXArray>& mask) {
    return multiHead(q, k, v, numHeads, numHeads, headDim, scale, mask);
}

MLXArray multiHead(const MLXArray& q, const MLXArray& k, const MLXArray& v, int numQueryHeads, int numKVHeads,
                   int headDim, float scale, const std::optional<MLXArray>& mask) {
    return attendAndMerge(splitHeads(q, numQueryHeads, headDim), splitHeads(k, numKVHeads, headDim),
                          splitHeads(v, numKVHeads, headDim), scale, mask);
}

MLXArray attendAndMerge(const MLXArray& qHeads, const MLXArray& kHeads, const MLXArray& vHeads, float scale,
                        const std::optional<MLXArray>& mask) {
    return attendAndMerge(qHeads, kHeads, vHeads, scale, AttentionMask::fromOptional(mask));
}

MLXArray attendAndMerge(const MLXArray& qHeads, const MLXArray& kHeads, const MLXArray& vHeads, float scale,
                        const AttentionMask& mask) {
    return mergeHeads(mlx::fast::scaledDotProductAttention(qHeads, kHeads, vHeads, scale, mask));
}

MLXArray mergeHeads(const MLXArray& heads) {
    std::int64_t h = heads.dim(1), l = heads.dim(2), d = heads.dim(3);
    return mlx::reshape(mlx::transpose(heads, {0, 2, 1, 3}), {-1, l, h * d});
}

}  // namespace mlxcommon::SDPA
