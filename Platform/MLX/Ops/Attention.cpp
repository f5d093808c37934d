#include "Platform/MLX/Ops/Attention.hpp"

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::mlx::fast {

namespace {

// Scores are worked on in blocks of query rows so that long sequences never
// hold a whole [Lq, Lk] matrix per head.
constexpr std::int64_t kScoreBlockFloats = 1 << 22;
// Up to this many query rows per key/value head take the direct loops.
constexpr std::int64_t kDirectRows = 16;

struct Geometry {
    std::int64_t batch, queryHeads, kvHeads, queryLength, keyLength, depth, valueDepth;
};

Geometry checkGeometry(const MLXArray& q, const MLXArray& k, const MLXArray& v) {
    if (q.ndim() != 4 || k.ndim() != 4 || v.ndim() != 4) {
        throw MLXError(MLXError::Kind::shapeMismatch, "Attention needs q, k and v of shape [B, heads, length, depth]");
    }
    const Geometry g{q.dim(0), q.dim(1), k.dim(1), q.dim(2), k.dim(2), q.dim(3), v.dim(3)};
    const bool fits = k.dim(0) == g.batch && v.dim(0) == g.batch && v.dim(1) == g.kvHeads &&
                      v.dim(2) == g.keyLength && k.dim(3) == g.depth && g.kvHeads > 0 &&
                      g.queryHeads % g.kvHeads == 0;
    if (!fits) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("Attention shapes do not fit: q {}, k {}, v {}", shapeText(q.shape()),
                                   shapeText(k.shape()), shapeText(v.shape())));
    }
    return g;
}

// The additive mask as float32 with strides that broadcast it to [B, Hq, Lq, Lk].
struct MaskView {
    MLXArray values;
    Strides strides;
};

MaskView prepareMask(const MLXArray& mask, const Geometry& g) {
    if (mask.ndim() > 4) throw MLXError(MLXError::Kind::shapeMismatch, "An attention mask has at most 4 dimensions");
    MLXArray additive = mask;
    if (mask.dtype() == Dtype::boolean) {
        additive = where(mask, MLXArray(0.0f), MLXArray(-std::numeric_limits<float>::infinity()));
    }
    const Shape full{g.batch, g.queryHeads, g.queryLength, g.keyLength};
    const MLXArray values = additive.astype(Dtype::float32).contiguous();
    return {values, broadcastTo(values, full).strides()};
}

// Everything one query row needs to turn its raw scores into weights.
struct RowMasking {
    float scale;
    std::int64_t keyLength;
    std::int64_t visible;     // keys past this one are hidden by the causal rule
    const float* additive;    // mask values for this row, or null
    std::int64_t maskStep;
};

RowMasking rowMasking(const Geometry& g, float scale, bool causal, const std::optional<MaskView>& mask,
                      std::int64_t b, std::int64_t head, std::int64_t i) {
    RowMasking row{scale, g.keyLength, g.keyLength, nullptr, 0};
    if (causal) row.visible = std::clamp<std::int64_t>(i + g.keyLength - g.queryLength + 1, 0, g.keyLength);
    if (mask) {
        const Strides& st = mask->strides;
        row.additive = mask->values.data<float>() + b * st[0] + head * st[1] + i * st[2];
        row.maskStep = st[3];
    }
    return row;
}

// Raw scores in, softmax weights out (in place); a row that sees no key gets zeros.
void softmaxRow(float* s, const RowMasking& row) {
    constexpr float hidden = -std::numeric_limits<float>::infinity();
    float top = hidden;
    for (std::int64_t j = 0; j < row.keyLength; ++j) {
        float value = j < row.visible ? s[j] * row.scale : hidden;
        if (row.additive) value += row.additive[j * row.maskStep];
        s[j] = value;
        top = std::max(top, value);
    }
    if (top == hidden) {
        std::fill(s, s + row.keyLength, 0.0f);
        return;
    }
    float total = 0;
    for (std::int64_t j = 0; j < row.keyLength; ++j) {
        s[j] = std::exp(s[j] - top);
        total += s[j];
    }
    const float inverse = 1.0f / total;
    for (std::int64_t j = 0; j < row.keyLength; ++j) s[j] *= inverse;
}

// Σ a[i] · b[i] in eight running sums, a shape the compiler vectorizes.
float dot(const float* a, const float* b, std::int64_t count) {
    float partial[8] = {};
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int lane = 0; lane < 8; ++lane) partial[lane] += a[i + lane] * b[i + lane];
    }
    float total = 0;
    for (; i < count; ++i) total += a[i] * b[i];
    for (float p : partial) total += p;
    return total;
}

// The inputs of one attention call, as row-major float32.
struct AttentionInputs {
    Geometry g;
    std::int64_t repeats;  // query heads per key/value head
    detail::FloatBuffer queries;
    detail::FloatBuffer keys;
    detail::FloatBuffer values;
    std::optional<MaskView> mask;
    bool causal;
    float scale;

    const float* keysOf(std::int64_t b, std::int64_t kvHead) const {
        return keys.data() + (b * g.kvHeads + kvHead) * g.keyLength * g.depth;
    }
    const float* valuesOf(std::int64_t b, std::int64_t kvHead) const {
        return values.data() + (b * g.kvHeads + kvHead) * g.keyLength * g.valueDepth;
    }
    RowMasking masking(std::int64_t b, std::int64_t head, std::int64_t i) const {
        return rowMasking(g, scale, causal, mask, b, head, i);
    }
};

// One task per query row: scores by dot products, softmax, weighted sum of values.
void attendDirect(const AttentionInputs& in, float* out) {
    const Geometry& g = in.g;
    const std::int64_t tasks = g.batch * g.queryHeads * g.queryLength;
    detail::forRange(tasks, g.keyLength * (g.depth + g.valueDepth), [&](std::int64_t begin, std::int64_t end) {
        std::vector<float> scores(static_cast<std::size_t>(g.keyLength));
        for (std::int64_t task = begin; task < end; ++task) {
            const std::int64_t i = task % g.queryLength;
            const std::int64_t head = (task / g.queryLength) % g.queryHeads;
            const std::int64_t b = task / (g.queryLength * g.queryHeads);
            const float* query = in.queries.data() + task * g.depth;
            const float* keys = in.keysOf(b, head / in.repeats);
            const float* values = in.valuesOf(b, head / in.repeats);
            for (std::int64_t j = 0; j < g.keyLength; ++j) scores[j] = dot(query, keys + j * g.depth, g.depth);
            softmaxRow(scores.data(), in.masking(b, head, i));
            float* target = out + task * g.valueDepth;
            std::fill(target, target + g.valueDepth, 0.0f);
            for (std::int64_t j = 0; j < g.keyLength; ++j) {
                const float* value = values + j * g.valueDepth;
                for (std::int64_t d = 0; d < g.valueDepth; ++d) target[d] += scores[j] * value[d];
            }
        }
    });
}

// Per key/value head, the query rows of all heads that share it (adjacent in
// q's layout) in blocks: one BLAS product for the scores, softmax over the
// pool, one BLAS product for the weighted values.
void attendBlocked(const AttentionInputs& in, float* out) {
    const Geometry& g = in.g;
    const std::int64_t groupRows = in.repeats * g.queryLength;
    const std::int64_t blockRows =
        std::clamp<std::int64_t>(kScoreBlockFloats / std::max<std::int64_t>(g.keyLength, 1), 1, groupRows);
    std::vector<float> scores(static_cast<std::size_t>(blockRows * g.keyLength));
    for (std::int64_t b = 0; b < g.batch; ++b) {
        for (std::int64_t kvHead = 0; kvHead < g.kvHeads; ++kvHead) {
            const std::int64_t firstRow = (b * g.queryHeads + kvHead * in.repeats) * g.queryLength;
            for (std::int64_t start = 0; start < groupRows; start += blockRows) {
                const std::int64_t rows = std::min(blockRows, groupRows - start);
                accelerate::gemm(false, true, rows, g.keyLength, g.depth, in.queries.data() + (firstRow + start) * g.depth,
                             g.depth, in.keysOf(b, kvHead), g.depth, scores.data(), g.keyLength);
                detail::forRange(rows, g.keyLength * 4, [&](std::int64_t rowBegin, std::int64_t rowEnd) {
                    for (std::int64_t r = rowBegin; r < rowEnd; ++r) {
                        const std::int64_t row = start + r;
                        const std::int64_t head = kvHead * in.repeats + row / g.queryLength;
                        softmaxRow(scores.data() + r * g.keyLength, in.masking(b, head, row % g.queryLength));
                    }
                });
                accelerate::gemm(false, false, rows, g.valueDepth, g.keyLength, scores.data(), g.keyLength,
                             in.valuesOf(b, kvHead), g.valueDepth, out + (firstRow + start) * g.valueDepth,
                             g.valueDepth);
            }
        }
    }
}

}  // namespace

MLXArray scaledDotProductAttention(const MLXArray& q, const MLXArray& k, const MLXArray& v, float scale,
                                   const AttentionMask& mask) {
    const Geometry g = checkGeometry(q, k, v);
    if (mask.mode == AttentionMask::Mode::array && !mask.array) {
        throw MLXError(MLXError::Kind::invalidArgument, "Attention mask mode 'array' without an array");
    }
    const AttentionInputs inputs{g,
                                 g.queryHeads / g.kvHeads,
                                 detail::FloatBuffer(q),
                                 detail::FloatBuffer(k),
                                 detail::FloatBuffer(v),
                                 mask.mode == AttentionMask::Mode::array ? std::optional<MaskView>(prepareMask(*mask.array, g))
                                                                         : std::nullopt,
                                 mask.mode == AttentionMask::Mode::causal,
                                 scale};
    const Shape outShape{g.batch, g.queryHeads, g.queryLength, g.valueDepth};
    return detail::makeFloatArray(outShape, detail::floatResultType(q.dtype()), [&](float* out) {
        // A few query rows per head (decoding one token) are cheaper as plain
        // loops over the pool than as many tiny BLAS calls.
        if (inputs.repeats * g.queryLength <= kDirectRows) {
            attendDirect(inputs, out);
        } else {
            attendBlocked(inputs, out);
        }
    });
}

}  // namespace platform::mlx::fast
