#pragma once

#include <optional>

#include "Platform/MLX/MLXArray.hpp"
#include "Platform/MLX/Ops/Attention.hpp"

namespace mlxcommon {

using platform::mlx::MLXArray;

// Multi-head attention around the fused kernel: split into heads, attend,
// merge the heads. Shapes are not checked here; a shape that does not fit
// fails in the array operation that meets it.
namespace SDPA {

// q [B, Lq, heads · headDim], k and v [B, Lk, heads · headDim] to [B, Lq, heads · headDim].
MLXArray multiHead(const MLXArray& q, const MLXArray& k, const MLXArray& v, int numHeads, int headDim, float scale,
                   const std::optional<MLXArray>& mask = std::nullopt);
// Grouped queries: q has numQueryHeads heads, k and v numKVHeads, each key-value
// head shared by numQueryHeads / numKVHeads query heads.
MLXArray multiHead(const MLXArray& q, const MLXArray& k, const MLXArray& v, int numQueryHeads, int numKVHeads,
                   int headDim, float scale, const std::optional<MLXArray>& mask = std::nullopt);
// Inputs already split into heads, [B, H, L, D], to [B, L, H · D].
MLXArray attendAndMerge(const MLXArray& qHeads, const MLXArray& kHeads, const MLXArray& vHeads, float scale,
                        const std::optional<MLXArray>& mask);
MLXArray attendAndMerge(const MLXArray& qHeads, const MLXArray& kHeads, const MLXArray& vHeads, float scale,
                        const platform::mlx::fast::AttentionMask& mask);
// [B, H, L, D] to [B, L, H · D].
MLXArray mergeHeads(const MLXArray& heads);

}  // namespace SDPA

}  // namespace mlxcommon
