#include "Platform/CoreML/Ops/AttentionOps.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/Broadcast.hpp"
#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

// softmax(Q·Kᵀ / √E + mask)·V over query [..., L, E], key [..., S, E] and
// value [..., S, Ev]. A boolean mask keeps the positions where it is true;
// any other mask is added to the scores. Batch dimensions broadcast.
std::vector<Tensor> scaledDotProductAttention(const OpArguments& arguments) {
    const Tensor& query = arguments.tensor("query");
    const Tensor& key = arguments.tensor("key");
    const Tensor& value = arguments.tensor("value");
    const Tensor* mask = arguments.optionalTensor("attn_mask");
    if (!query.isFloat() || !key.isFloat() || !value.isFloat() || query.rank() < 2 || key.rank() != query.rank() ||
        value.rank() != query.rank()) {
        throw OpError("query, key and value must be floating-point tensors of one rank, 2 or more");
    }
    const std::size_t rank = query.shape.size();
    const std::int64_t l = query.shape[rank - 2];
    const std::int64_t e = query.shape[rank - 1];
    const std::int64_t s = key.shape[rank - 2];
    const std::int64_t ev = value.shape[rank - 1];
    if (key.shape[rank - 1] != e || value.shape[rank - 2] != s) {
        throw OpError(fmt::format("query {}, key {} and value {} do not fit", shapeText(query.shape), shapeText(key.shape), shapeText(value.shape)));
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
    Tensor out = Tensor::makeFloat(query.type, shape);
    std::vector<float> scores(static_cast<std::size_t>(l * s));
    const float scale = 1.0f / std::sqrt(static_cast<float>(e));
    const std::int64_t batches = elementCount(batch);
    for (std::int64_t b = 0; b < batches; ++b) {
        std::int64_t qOffset = 0, kOffset = 0, vOffset = 0, maskOffset = 0;
        std::int64_t remaining = b;
        for (std::size_t d = batch.size(); d-- > 0;) {
            const std::int64_t index = remaining % batch[d];
            remaining /= batch[d];
            qOffset += index * qStrides[d];
            kOffset += index * kStrides[d];
            vOffset += index * vStrides[d];
            if (mask != nullptr) maskOffset += index * maskStrides[d];
        }
        accelerate::gemm(false, true, l, s, e, query.floats.data() + qOffset * l * e, e, key.floats.data() + kOffset * s * e, e,
             scores.data(), s);
        for (std::int64_t i = 0; i < l; ++i) {
            float* row = scores.data() + i * s;
            float largest = -std::numeric_limits<float>::infinity();
            for (std::int64_t j = 0; j < s; ++j) {
                row[j] *= scale;
                if (mask != nullptr) {
                    const std::size_t d = rank - 2;
                    row[j] += bias[static_cast<std::size_t>(maskOffset + i * maskStrides[d] + j * maskStrides[d + 1])];
                }
                largest = std::max(largest, row[j]);
            }
            if (std::isinf(largest)) largest = 0;
            float total = 0;
            for (std::int64_t j = 0; j < s; ++j) total += row[j] = std::exp(row[j] - largest);
            for (std::int64_t j = 0; j < s; ++j) row[j] /= total;
        }
        accelerate::gemm(false, false, l, ev, s, scores.data(), s, value.floats.data() + vOffset * s * ev, ev,
             out.floats.data() + b * l * ev, ev);
    }
    return single(std::move(out));
}

}  // namespace

void registerAttentionOps(OpRegistry& registry) {
    registry.add("scaled_dot_product_attention", scaledDotProductAttention);
}

}  // namespace platform::coreml
