#include "Platform/CoreML/Ops/AttentionOps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "Platform/Accelerate/Dot.hpp"
#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/Accelerate/ShallowProduct.hpp"
#include "Platform/Accelerate/SoftmaxParts.hpp"
#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/Ops/Broadcast.hpp"
#include "Platform/CoreML/Ops/ElementwiseBinaryOps.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

// Query rows scored at once: a block's scores stay in the cache, and the
// whole score matrix of a head is never built.
constexpr std::int64_t kQueryBlock = 64;
// Heads up to this wide score their query blocks with shallowProduct against
// keys packed once per head, not by OpenBLAS, which packs the keys again for
// every block and clears the scores before adding to them.
constexpr std::int64_t kShallowWidth = 64;

// The column a decoder step blends into its cache: at `position` the turned
// key or value [..., E, S] holds `values` ([..., E], the rows in order), not
// what the cache holds there.
struct NewColumn {
    std::int64_t position = -1;  // none
    const float* values = nullptr;
};

struct AttentionInputs {
    const Tensor& query;
    const Tensor& key;
    const Tensor& value;
    const Tensor* mask;
    float scale;
    bool keysTurned = false;    // key as [..., E, S]
    bool valuesTurned = false;  // value as [..., Ev, S]
    NewColumn keyColumn = {};
    NewColumn valueColumn = {};
};

// Keys scored by one part of a single-query attention: enough that few
// heads still keep every thread busy, few enough to stay cheap to merge.
constexpr std::int64_t kMinimumPart = 128;

// y = M·x (or Mᵀ·x) over `rows` × `columns` of `matrix` from element
// `offset` on, a key or value kept in float32 or, for a state kept in half
// precision, in halves read as they are.
void multiplyVector(const Tensor& matrix, std::int64_t offset, bool transpose, std::int64_t rows, std::int64_t columns,
                    std::int64_t lda, const float* x, float* y) {
    if (matrix.isHalves()) {
        accelerate::matrixVectorHalf(transpose, rows, columns, matrix.halves.data() + offset, lda, x, y);
    } else {
        accelerate::matrixVector(transpose, rows, columns, matrix.floats.data() + offset, lda, x, y);
    }
}

// The score of the new key column, for scores of keys [from, from + count)
// of the batch whose keys start at row `row` of the columns.
void scoreNewKey(const NewColumn& column, std::int64_t from, std::int64_t count, std::int64_t row, std::int64_t e,
                 const float* query, float* scores) {
    const std::int64_t at = column.position - from;
    if (column.position >= 0 && at >= 0 && at < count) scores[at] = accelerate::dot(column.values + row * e, query, e);
}

// The weight of the new value column, taken out of the weights of values
// [from, from + count) so the product with the cache leaves that column out.
float takeNewValueWeight(const NewColumn& column, std::int64_t from, std::int64_t count, float* weights) {
    const std::int64_t at = column.position - from;
    if (column.position < 0 || at < 0 || at >= count) return 0.0f;
    const float weight = weights[at];
    weights[at] = 0.0f;
    return weight;
}

void addNewValue(const NewColumn& column, float weight, std::int64_t row, std::int64_t ev, float* result) {
    if (column.position < 0 || weight == 0.0f) return;
    const float* values = column.values + row * ev;
    for (std::int64_t i = 0; i < ev; ++i) result[i] += weight * values[i];
}

struct SingleQueryShape {
    std::int64_t batches, s, e, ev;
    std::size_t maskAxis;  // the scores' row axis in the mask strides
};

// One query row per batch (a decoder step): each batch's keys are cut into
// `parts` scored in parallel, each part's softmax left unnormalised against
// its own largest score, and the parts then merged, exactly as one softmax
// over all the keys.
template <typename OffsetsOf>
void attendOneQuery(const AttentionInputs& inputs, const SingleQueryShape& shape, const std::vector<float>& bias,
                    const std::vector<std::int64_t>& maskStrides, const OffsetsOf& offsetsOf, Tensor& out,
                    std::int64_t parts) {
    const auto [batches, s, e, ev, d] = shape;
    std::vector<float> partResults(static_cast<std::size_t>(batches * parts * ev));
    std::vector<float> partLargest(static_cast<std::size_t>(batches * parts));
    std::vector<float> partTotals(static_cast<std::size_t>(batches * parts));
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(batches * parts), 1, [&](std::size_t first, std::size_t last) {
        std::vector<float> scores;
        for (std::size_t task = first; task < last; ++task) {
            const std::int64_t b = static_cast<std::int64_t>(task) / parts;
            const std::int64_t part = static_cast<std::int64_t>(task) % parts;
            const std::int64_t from = part * s / parts;
            const std::int64_t count = (part + 1) * s / parts - from;
            const auto offsets = offsetsOf(b);
            const float* query = inputs.query.floats.data() + offsets.q * e;
            const std::int64_t keys = offsets.k * s * e;
            const std::int64_t values = offsets.v * s * ev;
            scores.resize(static_cast<std::size_t>(count));
            if (inputs.keysTurned) {
                multiplyVector(inputs.key, keys + from, true, e, count, s, query, scores.data());
            } else {
                multiplyVector(inputs.key, keys + from * e, false, count, e, e, query, scores.data());
            }
            scoreNewKey(inputs.keyColumn, from, count, offsets.k, e, query, scores.data());
            float largest = -std::numeric_limits<float>::infinity();
            for (std::int64_t j = 0; j < count; ++j) {
                float& score = scores[static_cast<std::size_t>(j)];
                score *= inputs.scale;
                if (inputs.mask != nullptr) score += bias[static_cast<std::size_t>(offsets.mask + (from + j) * maskStrides[d + 1])];
                largest = std::max(largest, score);
            }
            const float shift = std::isinf(largest) && largest < 0 ? 0.0f : largest;
            for (float& score : scores) score -= shift;
            accelerate::vexp(scores.data(), scores.data(), count);
            float total = 0.0f;
            for (float weight : scores) total += weight;
            float* result = partResults.data() + task * static_cast<std::size_t>(ev);
            const float newWeight = takeNewValueWeight(inputs.valueColumn, from, count, scores.data());
            if (inputs.valuesTurned) {
                multiplyVector(inputs.value, values + from, false, ev, count, s, scores.data(), result);
            } else {
                multiplyVector(inputs.value, values + from * ev, true, count, ev, ev, scores.data(), result);
            }
            addNewValue(inputs.valueColumn, newWeight, offsets.v, ev, result);
            partLargest[task] = largest;
            partTotals[task] = total;
        }
    });
    std::vector<accelerate::SoftmaxPart> joined(static_cast<std::size_t>(parts));
    for (std::int64_t b = 0; b < batches; ++b) {
        for (std::int64_t part = 0; part < parts; ++part) {
            const auto index = static_cast<std::size_t>(b * parts + part);
            joined[static_cast<std::size_t>(part)] = {partLargest[index], partTotals[index],
                                                      partResults.data() + index * static_cast<std::size_t>(ev)};
        }
        // Rows whose every key is masked out are NaN, as the full softmax leaves them.
        accelerate::joinSoftmaxParts(joined.data(), parts, ev, accelerate::AllHidden::notANumber,
                                     out.floats.data() + b * ev);
    }
}

// Every key matrix packed for shallowProduct, over the pool.
std::unique_ptr<float[]> packKeys(const Tensor& key, bool keysTurned, std::int64_t s, std::int64_t e) {
    const std::int64_t matrices = key.count() / (s * e);
    const std::int64_t size = accelerate::packedColumnsSize(e, s);
    auto packed = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(matrices * size));
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(matrices), 1, [&](std::size_t first, std::size_t last) {
        for (auto matrix = static_cast<std::int64_t>(first); matrix < static_cast<std::int64_t>(last); ++matrix) {
            accelerate::packColumns(e, s, key.floats.data() + matrix * s * e, keysTurned ? s : e, !keysTurned,
                                    packed.get() + matrix * size);
        }
    });
    return packed;
}

// softmax(Q·Kᵀ·scale + mask)·V over query [..., L, E], key [..., S, E] and
// value [..., S, Ev]. A boolean mask keeps the positions where it is true;
// any other mask is added to the scores. Batch dimensions broadcast. Blocks of
// query rows of every batch run in parallel, each with single-threaded products.
Tensor attend(const AttentionInputs& inputs) {
    const Tensor& query = inputs.query;
    const Tensor& key = inputs.key;
    const Tensor& value = inputs.value;
    const Tensor* mask = inputs.mask;
    if (!query.isFloat() || !key.isFloat() || !value.isFloat() || query.rank() < 2 || key.rank() != query.rank() ||
        value.rank() != query.rank()) {
        throw OpError("query, key and value must be floating-point tensors of one rank, 2 or more");
    }
    const std::size_t rank = query.shape.size();
    const std::int64_t l = query.shape[rank - 2];
    const std::int64_t e = query.shape[rank - 1];
    const std::int64_t s = key.shape[inputs.keysTurned ? rank - 1 : rank - 2];
    const std::int64_t ev = value.shape[inputs.valuesTurned ? rank - 2 : rank - 1];
    if (key.shape[inputs.keysTurned ? rank - 2 : rank - 1] != e || value.shape[inputs.valuesTurned ? rank - 1 : rank - 2] != s) {
        throw OpError(fmt::format("query {}, key {} and value {} do not fit", shapeText(query.shape), shapeText(key.shape), shapeText(value.shape)));
    }
    if ((key.isHalves() || value.isHalves()) && l != 1) {
        throw OpError("keys or values kept in half precision are read by one query row at a time, not " + std::to_string(l));
    }
    const Shape qBatch(query.shape.begin(), query.shape.end() - 2);
    const Shape kBatch(key.shape.begin(), key.shape.end() - 2);
    const Shape vBatch(value.shape.begin(), value.shape.end() - 2);
    const Shape batch = broadcastShapes(broadcastShapes(qBatch, kBatch), vBatch);
    const std::vector<std::int64_t> qStrides = broadcastStrides(qBatch, batch);
    const std::vector<std::int64_t> kStrides = broadcastStrides(kBatch, batch);
    const std::vector<std::int64_t> vStrides = broadcastStrides(vBatch, batch);

    Shape scoreShape = batch;
    scoreShape.push_back(l);
    scoreShape.push_back(s);
    std::vector<float> bias;
    std::vector<std::int64_t> maskStrides;
    if (mask != nullptr) {
        if (broadcastShapes(mask->shape, scoreShape) != scoreShape) throw OpError("attn_mask does not broadcast to the scores");
        bias = mask->toFloats();
        if (mask->type == ElementType::boolean) {
            for (float& v : bias) v = v != 0 ? 0.0f : -std::numeric_limits<float>::infinity();
        }
        maskStrides = broadcastStrides(mask->shape, scoreShape);
    }

    Shape shape = batch;
    shape.push_back(l);
    shape.push_back(ev);
    Tensor out = Tensor::makeUnfilled(query.type, shape);
    const std::int64_t batches = elementCount(batch);
    const std::int64_t blocks = (l + kQueryBlock - 1) / kQueryBlock;
    const std::size_t d = rank - 2;
    struct Offsets {
        std::int64_t q = 0, k = 0, v = 0, mask = 0;
    };
    auto offsetsOf = [&](std::int64_t b) {
        Offsets offsets;
        std::int64_t remaining = b;
        for (std::size_t axis = batch.size(); axis-- > 0;) {
            const std::int64_t index = remaining % batch[axis];
            remaining /= batch[axis];
            offsets.q += index * qStrides[axis];
            offsets.k += index * kStrides[axis];
            offsets.v += index * vStrides[axis];
            if (mask != nullptr) offsets.mask += index * maskStrides[axis];
        }
        return offsets;
    };
    auto& pool = concurrency::ThreadPool::shared();
    const std::int64_t threads = static_cast<std::int64_t>(pool.workerCount()) + 1;
    if (l == 1 && batches < 4 * threads && s >= 2 * kMinimumPart) {
        // The pool hands out at most four chunks per thread: some six tasks
        // per thread keep its chunks even.
        attendOneQuery(inputs, {batches, s, e, ev, d}, bias, maskStrides, offsetsOf, out,
                       std::min((6 * threads + batches - 1) / batches, s / kMinimumPart));
        return out;
    }
    const bool shallow = l > 1 && s > 0 && e > 0 && e <= kShallowWidth;
    const std::unique_ptr<float[]> packedKeys = shallow ? packKeys(key, inputs.keysTurned, s, e) : nullptr;
    auto attendBlock = [&](std::int64_t task, std::vector<float>& scores) {
        const std::int64_t b = task / blocks;
        const std::int64_t first = task % blocks * kQueryBlock;
        const std::int64_t rows = std::min(kQueryBlock, l - first);
        const Offsets offsets = offsetsOf(b);
        scores.resize(static_cast<std::size_t>(rows * s));
        const float* queries = query.floats.data() + (offsets.q * l + first) * e;
        const std::int64_t keys = offsets.k * s * e;
        const std::int64_t values = offsets.v * s * ev;
        float* results = out.floats.data() + (b * l + first) * ev;
        if (rows == 1) {
            // A decoder step: keys [S, E] times the query, or turned keys [E, S] transposed times it.
            multiplyVector(key, keys, inputs.keysTurned, inputs.keysTurned ? e : s, inputs.keysTurned ? s : e,
                           inputs.keysTurned ? s : e, queries, scores.data());
            scoreNewKey(inputs.keyColumn, 0, s, offsets.k, e, queries, scores.data());
        } else if (shallow) {
            accelerate::shallowProduct(rows, s, e, queries, e, packedKeys.get() + offsets.k * accelerate::packedColumnsSize(e, s),
                                       scores.data(), s);
        } else {
            accelerate::gemm(false, !inputs.keysTurned, rows, s, e, queries, e, key.floats.data() + keys, inputs.keysTurned ? s : e,
                             scores.data(), s, 0.0f, false);
        }
        for (std::int64_t i = 0; i < rows; ++i) {
            float* row = scores.data() + i * s;
            if (mask == nullptr) {
                accelerate::softmaxRow(row, s, inputs.scale);
                continue;
            }
            const std::int64_t maskRow = offsets.mask + (first + i) * maskStrides[d];
            for (std::int64_t j = 0; j < s; ++j) {
                row[j] = row[j] * inputs.scale + bias[static_cast<std::size_t>(maskRow + j * maskStrides[d + 1])];
            }
            accelerate::softmaxRow(row, s);
        }
        if (rows == 1) {
            const float newWeight = takeNewValueWeight(inputs.valueColumn, 0, s, scores.data());
            multiplyVector(value, values, !inputs.valuesTurned, inputs.valuesTurned ? ev : s, inputs.valuesTurned ? s : ev,
                           inputs.valuesTurned ? s : ev, scores.data(), results);
            addNewValue(inputs.valueColumn, newWeight, offsets.v, ev, results);
        } else {
            accelerate::gemm(false, inputs.valuesTurned, rows, ev, s, scores.data(), s, value.floats.data() + values,
                             inputs.valuesTurned ? s : ev, results, ev, 0.0f, false);
        }
    };
    pool.parallelFor(0, static_cast<std::size_t>(batches * blocks), 1,
                                                  [&](std::size_t first, std::size_t last) {
                                                      std::vector<float> scores;
                                                      for (std::size_t task = first; task < last; ++task) {
                                                          attendBlock(static_cast<std::int64_t>(task), scores);
                                                      }
                                                  });
    return out;
}

std::vector<Tensor> scaledDotProductAttention(const OpArguments& arguments) {
    const Tensor& query = arguments.tensor("query");
    const float scale = 1.0f / std::sqrt(static_cast<float>(query.shape.empty() ? 1 : query.shape.back()));
    return single(attend({query, arguments.tensor("key"), arguments.tensor("value"),
                          arguments.optionalTensor("attn_mask"), scale}));
}

// Whether the update mask is one value a position of the cache [..., S].
bool alongPositions(const Tensor& mask, const Tensor& cache) {
    return mask.rank() >= 1 && mask.rank() <= cache.rank() && mask.shape.back() == cache.shape.back() &&
           mask.count() == mask.shape.back();
}

// The position whose column the blend old·kept + column·fresh takes from
// `column`: fresh is 1 there and 0 elsewhere, kept the other way round, and
// every value a 0 multiplies is finite, so that the blend is the cache with
// that one column replaced, exactly. -1 for any other mask.
std::int64_t blendedPosition(const Tensor& old, const Tensor& kept, const Tensor& column, const Tensor& fresh) {
    if (old.rank() < 1 || !column.isFloat() || column.isHalves() || !alongPositions(kept, old) || !alongPositions(fresh, old)) {
        return -1;
    }
    const std::int64_t s = old.shape.back();
    Shape columnShape = old.shape;
    columnShape.back() = 1;
    if (s < 2 || column.shape != columnShape) return -1;
    std::int64_t position = -1;
    for (std::int64_t j = 0; j < s; ++j) {
        const float f = fresh.floatAt(j);
        const float k = kept.floatAt(j);
        if (f == 0.0f && k == 1.0f) continue;
        if (f != 1.0f || k != 0.0f || position >= 0) return -1;
        position = j;
    }
    if (position < 0) return -1;
    for (std::int64_t row = 0; row < old.count() / s; ++row) {
        if (!std::isfinite(old.floatAt(row * s + position)) || !std::isfinite(column.floats[static_cast<std::size_t>(row)])) {
            return -1;
        }
    }
    return position;
}

// The key or value `name` as the attention reads it. Given as a cache and
// the blend of this step's column into it (name_kept, name_column,
// name_fresh, read in the shape name_shape; see StepFusion), `operand`
// holds the cache itself, in halves when it came so, and the new column
// comes apart; for a mask that is not one such column, `operand` holds the
// blend the program describes.
NewColumn blendedOperand(const OpArguments& arguments, const std::string& name, Tensor& operand) {
    const Tensor& old = arguments.tensor(name);
    if (!arguments.has(name + "_column")) {
        operand = old;
        return {};
    }
    const Tensor& kept = arguments.tensor(name + "_kept");
    const Tensor& column = arguments.tensor(name + "_column");
    const Tensor& fresh = arguments.tensor(name + "_fresh");
    const std::int64_t position = blendedPosition(old, kept, column, fresh);
    operand = position >= 0 ? old : sumOfProductsOf(old, kept, column, fresh);
    Shape shape = arguments.integers(name + "_shape");
    if (elementCount(shape) != operand.count()) {
        throw OpError(fmt::format("the blended {} of shape {} cannot be read as {}", name, shapeText(operand.shape), shapeText(shape)));
    }
    operand.shape = std::move(shape);
    if (position < 0) return {};
    return {position, column.floats.data()};
}

}  // namespace

std::vector<Tensor> fusedAttention(const OpArguments& arguments) {
    const Tensor& scale = arguments.tensor("scale");
    if (scale.count() != 1) throw OpError("the attention scale must be one value");
    Tensor key, value;
    const NewColumn keyColumn = blendedOperand(arguments, "key", key);
    const NewColumn valueColumn = blendedOperand(arguments, "value", value);
    return single(attend({arguments.tensor("query"), key, value, arguments.optionalTensor("attn_mask"), scale.floatAt(0),
                          arguments.flag("keys_turned", false), arguments.flag("values_turned", false), keyColumn,
                          valueColumn}));
}

void registerAttentionOps(OpRegistry& registry) {
    registry.add("scaled_dot_product_attention", scaledDotProductAttention);
}

}  // namespace platform::coreml
