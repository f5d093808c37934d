#include "Platform/MLX/Ops/Attention.hpp"

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/Accelerate/SoftmaxParts.hpp"
#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/AttentionKernels.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// Rows of one head's keys or values as the decoding loops take them: float32
// or float16 elements, `stride` elements apart.
struct KernelRows {
    const float* floats = nullptr;
    const std::uint16_t* halves = nullptr;  // float16 bits, when floats is null
    std::int64_t stride = 0;
};

void scoreKeys(const float* queries, std::int64_t rows, const KernelRows& keys, std::int64_t count, std::int64_t depth,
               float* scores) {
    if (keys.halves) {
        kernels::scoreHalfKeys(queries, rows, keys.halves, keys.stride, count, depth, scores);
    } else {
        kernels::scoreKeys(queries, rows, keys.floats, keys.stride, count, depth, scores);
    }
}

void weighValues(const float* weights, std::int64_t rows, const KernelRows& values, std::int64_t count,
                 std::int64_t depth, float* out) {
    if (values.halves) {
        kernels::weighHalfValues(weights, rows, values.halves, values.stride, count, depth, out);
    } else {
        kernels::weighValues(weights, rows, values.floats, values.stride, count, depth, out);
    }
}

// Keys or values [B, heads, length, depth] read where they are: float32,
// bfloat16 or float16 rows of adjacent elements, with any other strides (a
// cache that grows in place leaves room between its heads).
class HeadRows {
public:
    // The rows where they are, or of a float32 copy for another element type or layout.
    static HeadRows inPlaceOrConverted(const MLXArray& a) {
        const bool typed = a.dtype() == Dtype::float32 || a.dtype() == Dtype::bfloat16 || a.dtype() == Dtype::float16;
        if (!typed || (a.dim(3) > 1 && a.strides()[3] != 1)) return HeadRows(a.astype(Dtype::float32).contiguous());
        return HeadRows(a);
    }

    // Rows [first, first + count) of head (b, head): float32 and float16 in
    // place (the kernels widen halves as they read them), bfloat16 converted
    // into `scratch` (count · depth floats).
    KernelRows rows(std::int64_t b, std::int64_t head, std::int64_t first, std::int64_t count,
                    std::vector<float>& scratch) const {
        const std::int64_t at = offset_ + b * strides_[0] + head * strides_[1] + first * strides_[2];
        if (dtype_ == Dtype::float32) return {reinterpret_cast<const float*>(base_) + at, nullptr, strides_[2]};
        const std::uint16_t* bits = reinterpret_cast<const std::uint16_t*>(base_) + at;
        if (dtype_ == Dtype::float16) return {nullptr, bits, strides_[2]};
        scratch.resize(static_cast<std::size_t>(count * depth_));
        for (std::int64_t j = 0; j < count; ++j) {
            const std::uint16_t* source = bits + j * strides_[2];
            float* row = scratch.data() + j * depth_;
            for (std::int64_t d = 0; d < depth_; ++d) row[d] = detail::convertValue<float>(detail::BFloat16{source[d]});
        }
        return {scratch.data(), nullptr, depth_};
    }

private:
    explicit HeadRows(const MLXArray& a)
        : keep_(a), base_(a.storage()->data()), dtype_(a.dtype()), strides_(a.strides()), offset_(a.offset()),
          depth_(a.dim(3)) {}

    MLXArray keep_;
    const std::byte* base_;
    Dtype dtype_;
    Strides strides_;
    std::int64_t offset_;
    std::int64_t depth_;
};

// The inputs of one attention call: queries as row-major float32; keys and
// values as row-major float32 for the blocked products, or read in place
// for the direct loops.
struct AttentionInputs {
    Geometry g;
    std::int64_t repeats;  // query heads per key/value head
    detail::FloatBuffer queries;
    std::optional<detail::FloatBuffer> keys;
    std::optional<detail::FloatBuffer> values;
    std::optional<HeadRows> keyRows;
    std::optional<HeadRows> valueRows;
    std::optional<MaskView> mask;
    bool causal;
    float scale;

    const float* keysOf(std::int64_t b, std::int64_t kvHead) const {
        return keys->data() + (b * g.kvHeads + kvHead) * g.keyLength * g.depth;
    }
    const float* valuesOf(std::int64_t b, std::int64_t kvHead) const {
        return values->data() + (b * g.kvHeads + kvHead) * g.keyLength * g.valueDepth;
    }
    RowMasking masking(std::int64_t b, std::int64_t head, std::int64_t i) const {
        return rowMasking(g, scale, causal, mask, b, head, i);
    }
};

// The partial sums of every stretch of keys in one allocation: per task,
// the query rows' largest masked scores, the sums of their weights
// e^(score − largest), the values so weighed and the scores worked on.
class StretchSums {
public:
    StretchSums(std::int64_t tasks, std::int64_t rows, std::int64_t stretch, std::int64_t valueDepth)
        : rows_(rows), stretch_(stretch), valueDepth_(valueDepth),
          floats_(std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(tasks * taskFloats()))) {}

    float* largest(std::int64_t task) { return floats_.get() + task * taskFloats(); }
    float* total(std::int64_t task) { return largest(task) + rows_; }
    float* weighed(std::int64_t task) { return total(task) + rows_; }
    float* scores(std::int64_t task) { return weighed(task) + rows_ * valueDepth_; }

private:
    std::int64_t taskFloats() const { return rows_ * (2 + valueDepth_ + stretch_); }

    std::int64_t rows_, stretch_, valueDepth_;
    std::unique_ptr<float[]> floats_;  // not zeroed: every task writes its own before reading
};

// Scales and masks the raw scores of a stretch of keys starting at key
// `first` and turns them into e^(score − the stretch's largest). Returns the
// largest (−∞ when every key is hidden, all weights then zero).
float weighScores(float* s, std::int64_t first, std::int64_t count, const RowMasking& row) {
    constexpr float hidden = -std::numeric_limits<float>::infinity();
    float top = hidden;
    for (std::int64_t j = 0; j < count; ++j) {
        float value = first + j < row.visible ? s[j] * row.scale : hidden;
        if (row.additive) value += row.additive[(first + j) * row.maskStep];
        s[j] = value;
        top = std::max(top, value);
    }
    if (top == hidden) {
        std::fill(s, s + count, 0.0f);
        return top;
    }
    for (std::int64_t j = 0; j < count; ++j) s[j] -= top;
    accelerate::vexp(s, s, count);
    return top;
}

// Raw scores in, softmax weights out (in place); a row that sees no key gets zeros.
void softmaxRow(float* s, const RowMasking& row) {
    if (weighScores(s, 0, row.keyLength, row) == -std::numeric_limits<float>::infinity()) return;
    float total = 0;
    for (std::int64_t j = 0; j < row.keyLength; ++j) total += s[j];
    const float inverse = 1.0f / total;
    for (std::int64_t j = 0; j < row.keyLength; ++j) s[j] *= inverse;
}

// Keys are cut into stretches of at least this many, so that one key/value
// head's work spreads over several threads.
constexpr std::int64_t kMinStretch = 64;

std::int64_t stretchesPerHead(const Geometry& g) {
    const auto threads = static_cast<std::int64_t>(concurrency::ThreadPool::shared().workerCount() + 1);
    const std::int64_t wanted = (4 * threads + g.batch * g.kvHeads - 1) / (g.batch * g.kvHeads);
    return std::clamp<std::int64_t>(g.keyLength / kMinStretch, 1, wanted);
}

// Joins each query row of one key/value head's stretches into one softmax
// over all its keys; a row whose every key is hidden is zeros. `parts` has
// room for the head's stretches.
void joinStretches(StretchSums& sums, const Geometry& g, std::int64_t repeats, std::int64_t stretches,
                   std::int64_t head, accelerate::SoftmaxPart* parts, float* out) {
    const std::int64_t rows = repeats * g.queryLength;
    const std::int64_t b = head / g.kvHeads;
    const std::int64_t kvHead = head % g.kvHeads;
    float* target = out + (b * g.queryHeads + kvHead * repeats) * g.queryLength * g.valueDepth;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t s = 0; s < stretches; ++s) {
            const std::int64_t task = head * stretches + s;
            parts[s] = {sums.largest(task)[r], sums.total(task)[r], sums.weighed(task) + r * g.valueDepth};
        }
        accelerate::joinSoftmaxParts(parts, stretches, g.valueDepth, accelerate::AllHidden::zeros,
                                     target + r * g.valueDepth);
    }
}

// One task per stretch of keys of a key/value head: each key and value row
// is read (and converted) once for all the query rows of the heads sharing
// it. The task that finishes a head's last stretch joins the head's partial
// softmax sums, so that no join waits for the whole pool.
void attendDirect(const AttentionInputs& in, float* out) {
    const Geometry& g = in.g;
    const std::int64_t rows = in.repeats * g.queryLength;  // adjacent in q's layout
    const std::int64_t stretches = stretchesPerHead(g);
    const std::int64_t stretch = (g.keyLength + stretches - 1) / stretches;
    const std::int64_t heads = g.batch * g.kvHeads;
    const std::int64_t tasks = heads * stretches;
    StretchSums sums(tasks, rows, stretch, g.valueDepth);
    std::vector<accelerate::SoftmaxPart> parts(static_cast<std::size_t>(tasks));
    std::vector<std::atomic<std::int64_t>> finished(static_cast<std::size_t>(heads));
    detail::forRange(tasks, rows * stretch * (g.depth + g.valueDepth), [&](std::int64_t begin, std::int64_t end) {
        std::vector<float> scratch;
        for (std::int64_t task = begin; task < end; ++task) {
            const std::int64_t head = task / stretches;
            const std::int64_t b = head / g.kvHeads;
            const std::int64_t kvHead = head % g.kvHeads;
            const std::int64_t first = task % stretches * stretch;
            const std::int64_t count = std::max<std::int64_t>(0, std::min(stretch, g.keyLength - first));
            const std::int64_t firstRow = (b * g.queryHeads + kvHead * in.repeats) * g.queryLength;
            float* scores = sums.scores(task);  // every entry is written
            scoreKeys(in.queries.data() + firstRow * g.depth, rows, in.keyRows->rows(b, kvHead, first, count, scratch),
                      count, g.depth, scores);
            float* largest = sums.largest(task);
            float* total = sums.total(task);
            for (std::int64_t r = 0; r < rows; ++r) {
                const std::int64_t queryHead = kvHead * in.repeats + r / g.queryLength;
                float* weights = scores + r * count;
                largest[r] = weighScores(weights, first, count, in.masking(b, queryHead, r % g.queryLength));
                total[r] = 0;
                for (std::int64_t j = 0; j < count; ++j) total[r] += weights[j];
            }
            weighValues(scores, rows, in.valueRows->rows(b, kvHead, first, count, scratch), count, g.valueDepth,
                        sums.weighed(task));
            // acq_rel: the last to finish sees every other stretch's sums.
            if (finished[static_cast<std::size_t>(head)].fetch_add(1, std::memory_order_acq_rel) + 1 == stretches) {
                joinStretches(sums, g, in.repeats, stretches, head, parts.data() + head * stretches, out);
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
    AttentionInputs inputs{g,
                           g.queryHeads / g.kvHeads,
                           detail::FloatBuffer(q),
                           std::nullopt,
                           std::nullopt,
                           std::nullopt,
                           std::nullopt,
                           mask.mode == AttentionMask::Mode::array ? std::optional<MaskView>(prepareMask(*mask.array, g))
                                                                   : std::nullopt,
                           mask.mode == AttentionMask::Mode::causal,
                           scale};
    // A few query rows per head (decoding one token) are cheaper as plain
    // loops over the pool than as many tiny BLAS calls, and read the cache
    // where it is rather than a float32 copy of all of it.
    const bool direct = inputs.repeats * g.queryLength <= kDirectRows;
    if (direct) {
        inputs.keyRows = HeadRows::inPlaceOrConverted(k);
        inputs.valueRows = HeadRows::inPlaceOrConverted(v);
    } else {
        inputs.keys.emplace(k);
        inputs.values.emplace(v);
    }
    const Shape outShape{g.batch, g.queryHeads, g.queryLength, g.valueDepth};
    return detail::makeFloatArray(outShape, detail::floatResultType(q.dtype()), [&](float* out) {
        if (direct) {
            attendDirect(inputs, out);
        } else {
            attendBlocked(inputs, out);
        }
    });
}

}  // namespace platform::mlx::fast
