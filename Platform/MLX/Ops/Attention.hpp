#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <optional>

namespace platform::mlx::fast {

// What masks the attention scores: nothing, the causal rule, or an array
// that broadcasts to [B, query heads, Lq, Lk]. A float array is added to the
// scores; a bool array keeps the positions where it is true.
struct AttentionMask {
    enum class Mode { none, causal, array };

    Mode mode = Mode::none;
    std::optional<MLXArray> array;

    static AttentionMask none() { return {}; }
    // Query i (of Lq) sees keys up to i + Lk − Lq, so a query block at the end
    // of a longer key sequence sees everything before it.
    static AttentionMask causal() { return {Mode::causal, std::nullopt}; }
    static AttentionMask fromArray(MLXArray mask) { return {Mode::array, std::move(mask)}; }
    // An absent array means no mask.
    static AttentionMask fromOptional(const std::optional<MLXArray>& mask) {
        return mask ? fromArray(*mask) : none();
    }
};

// softmax(scale · q·kᵀ + mask) · v per head, softmax in float32.
// q [B, Hq, Lq, D], k [B, Hkv, Lk, D], v [B, Hkv, Lk, Dv] with Hq a multiple of
// Hkv: query head h reads key/value head h / (Hq / Hkv), without copying the
// keys and values per query head. Returns [B, Hq, Lq, Dv] in q's type. A query
// that may see no key at all gets zeros.
MLXArray scaledDotProductAttention(const MLXArray& q, const MLXArray& k, const MLXArray& v, float scale,
                                   const AttentionMask& mask = AttentionMask::none());

}  // namespace platform::mlx::fast
