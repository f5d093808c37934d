#include "Platform/CoreML/Ops/GatherScatterOps.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/CoreML/Ops/AxisLayout.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"
#include "Platform/CoreML/Ops/Storage.hpp"

namespace platform::coreml {

namespace {

// Negative indices count from the end; anything outside the dimension is refused.
std::int64_t checkedIndex(std::int64_t index, std::int64_t size) {
    const std::int64_t normalized = index < 0 ? index + size : index;
    if (normalized < 0 || normalized >= size) {
        throw OpError(fmt::format("index {} is outside a dimension of size {}", index, size));
    }
    return normalized;
}

const Tensor& indexArgument(const OpArguments& arguments) {
    const Tensor& indices = arguments.tensor("indices");
    if (indices.isFloat() || indices.isString()) throw OpError("indices must be integers");
    return indices;
}

// gather(x, indices, axis, batch_dims): the leading batch_dims dimensions of
// x and indices pair up; x's axis is replaced by the indices' remaining shape.
// Rows of an fp16 table left in the weight file (an embedding), converted as read.
Tensor gatherHalfRows(const Tensor& x, const Tensor& indices) {
    const std::int64_t rows = x.shape.front();
    const std::int64_t width = rows == 0 ? 0 : x.count() / rows;
    Shape shape = indices.shape;
    shape.insert(shape.end(), x.shape.begin() + 1, x.shape.end());
    Tensor out = Tensor::makeFloat(x.type, shape);
    for (std::int64_t k = 0; k < indices.count(); ++k) {
        const std::int64_t index = checkedIndex(indices.ints[static_cast<std::size_t>(k)], rows);
        accelerate::halfToFloat(x.halves.data() + index * width, out.floats.data() + k * width, width);
    }
    return out;
}

std::vector<Tensor> gather(const OpArguments& arguments) {
    const Tensor& table = arguments.tensor("x");
    const Tensor& indices = indexArgument(arguments);
    const int axis = normalizeAxis(arguments.integer("axis", 0), table.rank());
    const int batchDims = static_cast<int>(arguments.integer("batch_dims", 0));
    if (table.isHalves() && axis == 0 && batchDims == 0) return single(gatherHalfRows(table, indices));
    Tensor converted;
    if (table.isHalves()) {
        converted = Tensor::makeFloat(table.type, table.shape);
        accelerate::halfToFloat(table.halves.data(), converted.floats.data(), table.count());
    }
    const Tensor& x = table.isHalves() ? converted : table;
    if (batchDims < 0 || batchDims > axis || batchDims > indices.rank()) throw OpError("batch_dims is out of range");
    for (int d = 0; d < batchDims; ++d) {
        if (x.shape[static_cast<std::size_t>(d)] != indices.shape[static_cast<std::size_t>(d)]) throw OpError("batch dimensions differ");
    }
    std::int64_t batches = 1;
    for (int d = 0; d < batchDims; ++d) batches *= x.shape[static_cast<std::size_t>(d)];
    const AxisLayout layout = layoutAround(x.shape, axis);
    const std::int64_t outerPerBatch = layout.outer / std::max<std::int64_t>(1, batches);
    const std::int64_t indicesPerBatch = indices.count() / std::max<std::int64_t>(1, batches);
    Shape shape(x.shape.begin(), x.shape.begin() + axis);
    shape.insert(shape.end(), indices.shape.begin() + batchDims, indices.shape.end());
    shape.insert(shape.end(), x.shape.begin() + axis + 1, x.shape.end());
    Tensor out = makeLike(x, shape);
    withStorage(x, out, [&](const auto& in, auto& target) {
        std::size_t next = 0;
        for (std::int64_t b = 0; b < batches; ++b) {
            for (std::int64_t o = 0; o < outerPerBatch; ++o) {
                const std::int64_t outer = b * outerPerBatch + o;
                for (std::int64_t k = 0; k < indicesPerBatch; ++k) {
                    const std::int64_t index = checkedIndex(indices.ints[static_cast<std::size_t>(b * indicesPerBatch + k)], layout.axis);
                    std::copy_n(in.begin() + (outer * layout.axis + index) * layout.inner, layout.inner, target.begin() + static_cast<std::ptrdiff_t>(next));
                    next += static_cast<std::size_t>(layout.inner);
                }
            }
        }
    });
    return single(std::move(out));
}

// Offsets of `indices` (same rank as x) along `axis` into a row-major x.
template <typename Visit>
void alongAxis(const Shape& xShape, const Tensor& indices, int axis, Visit visit) {
    if (indices.rank() != static_cast<int>(xShape.size())) throw OpError("indices must have the rank of the data");
    for (std::size_t d = 0; d < xShape.size(); ++d) {
        if (static_cast<int>(d) != axis && indices.shape[d] > xShape[d]) throw OpError("indices do not fit the data");
    }
    const std::vector<std::int64_t> strides = rowMajorStrides(xShape);
    forEachCoordinate(indices.shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
        std::int64_t offset = 0;
        for (std::size_t d = 0; d < at.size(); ++d) {
            const std::int64_t coordinate = static_cast<int>(d) == axis
                                                ? checkedIndex(indices.ints[static_cast<std::size_t>(i)], xShape[d])
                                                : at[d];
            offset += coordinate * strides[d];
        }
        visit(i, offset);
    });
}

std::vector<Tensor> gatherAlongAxis(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& indices = indexArgument(arguments);
    const int axis = normalizeAxis(arguments.integer("axis", 0), x.rank());
    Tensor out = makeLike(x, indices.shape);
    withStorage(x, out, [&](const auto& in, auto& target) {
        alongAxis(x.shape, indices, axis, [&](std::int64_t i, std::int64_t offset) {
            target[static_cast<std::size_t>(i)] = in[static_cast<std::size_t>(offset)];
        });
    });
    return single(std::move(out));
}

// The last dimension of indices addresses the first dimensions of x, after
// batch_dims leading dimensions shared by both.
std::vector<Tensor> gatherNd(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& indices = indexArgument(arguments);
    const int batchDims = static_cast<int>(arguments.integer("batch_dims", 0));
    if (indices.rank() < 1) throw OpError("indices need at least one dimension");
    const std::int64_t depth = indices.shape.back();
    if (batchDims < 0 || batchDims + depth > x.rank() || batchDims >= indices.rank()) throw OpError("indices address more dimensions than the data has");
    std::int64_t batches = 1;
    for (int d = 0; d < batchDims; ++d) {
        if (x.shape[static_cast<std::size_t>(d)] != indices.shape[static_cast<std::size_t>(d)]) throw OpError("batch dimensions differ");
        batches *= x.shape[static_cast<std::size_t>(d)];
    }
    std::int64_t slice = 1;
    for (std::size_t d = static_cast<std::size_t>(batchDims + depth); d < x.shape.size(); ++d) slice *= x.shape[d];
    std::int64_t batchSize = 1;
    for (std::size_t d = static_cast<std::size_t>(batchDims); d < x.shape.size(); ++d) batchSize *= x.shape[d];
    const std::vector<std::int64_t> strides = rowMajorStrides(Shape(x.shape.begin() + batchDims, x.shape.end()));
    const std::int64_t lookups = indices.count() / std::max<std::int64_t>(1, depth);
    const std::int64_t lookupsPerBatch = lookups / std::max<std::int64_t>(1, batches);
    Shape shape(indices.shape.begin(), indices.shape.end() - 1);
    shape.insert(shape.end(), x.shape.begin() + batchDims + depth, x.shape.end());
    Tensor out = makeLike(x, shape);
    withStorage(x, out, [&](const auto& in, auto& target) {
        for (std::int64_t l = 0; l < lookups; ++l) {
            std::int64_t offset = (l / std::max<std::int64_t>(1, lookupsPerBatch)) * batchSize;
            for (std::int64_t k = 0; k < depth; ++k) {
                const std::size_t dimension = static_cast<std::size_t>(batchDims + k);
                offset += checkedIndex(indices.ints[static_cast<std::size_t>(l * depth + k)], x.shape[dimension]) * strides[static_cast<std::size_t>(k)];
            }
            std::copy_n(in.begin() + offset, slice, target.begin() + l * slice);
        }
    });
    return single(std::move(out));
}

float combine(const std::string& mode, float current, float update) {
    if (mode == "update") return update;
    if (mode == "add") return current + update;
    if (mode == "sub") return current - update;
    if (mode == "mul") return current * update;
    if (mode == "div") return current / update;
    if (mode == "max") return std::max(current, update);
    if (mode == "min") return std::min(current, update);
    throw OpError(fmt::format("unknown scatter mode '{}'", mode));
}

// Writes updates into a copy of data; integer data is combined through floats,
// which holds every value an index or count takes.
template <typename ForEach>
Tensor scatterInto(const Tensor& data, const Tensor& updates, const std::string& mode, ForEach forEachTarget) {
    Tensor out = data;
    const std::vector<float> values = updates.toFloats();
    forEachTarget([&](std::int64_t updateIndex, std::int64_t offset) {
        const std::size_t at = static_cast<std::size_t>(offset);
        const float update = values[static_cast<std::size_t>(updateIndex)];
        if (out.isFloat()) {
            out.floats[at] = combine(mode, out.floats[at], update);
        } else {
            out.ints[at] = static_cast<std::int32_t>(combine(mode, static_cast<float>(out.ints[at]), update));
        }
    });
    return out;
}

// scatter: updates has indices' shape in place of data's axis.
std::vector<Tensor> scatter(const OpArguments& arguments) {
    const Tensor& data = arguments.tensor("data");
    const Tensor& indices = indexArgument(arguments);
    const Tensor& updates = arguments.tensor("updates");
    const int axis = normalizeAxis(arguments.integer("axis", 0), data.rank());
    const std::string mode = arguments.text("mode", "add");
    if (indices.rank() != 1) throw OpError("scatter takes one-dimensional indices");
    const AxisLayout layout = layoutAround(data.shape, axis);
    if (updates.count() != layout.outer * indices.count() * layout.inner) throw OpError("updates do not match indices and data");
    return single(scatterInto(data, updates, mode, [&](auto visit) {
        for (std::int64_t o = 0; o < layout.outer; ++o) {
            for (std::int64_t k = 0; k < indices.count(); ++k) {
                const std::int64_t index = checkedIndex(indices.ints[static_cast<std::size_t>(k)], layout.axis);
                for (std::int64_t i = 0; i < layout.inner; ++i) {
                    visit((o * indices.count() + k) * layout.inner + i, (o * layout.axis + index) * layout.inner + i);
                }
            }
        }
    }));
}

std::vector<Tensor> scatterAlongAxis(const OpArguments& arguments) {
    const Tensor& data = arguments.tensor("data");
    const Tensor& indices = indexArgument(arguments);
    const Tensor& updates = arguments.tensor("updates");
    const int axis = normalizeAxis(arguments.integer("axis", 0), data.rank());
    if (updates.shape != indices.shape) throw OpError("updates must have the shape of indices");
    const std::string mode = arguments.text("mode", "add");
    return single(scatterInto(data, updates, mode, [&](auto visit) { alongAxis(data.shape, indices, axis, visit); }));
}

// scatter_nd: each row of indices' last dimension addresses a slice of data's
// leading dimensions; updates hold one such slice per row.
std::vector<Tensor> scatterNd(const OpArguments& arguments) {
    const Tensor& data = arguments.tensor("data");
    const Tensor& indices = indexArgument(arguments);
    const Tensor& updates = arguments.tensor("updates");
    const std::string mode = arguments.text("mode", "add");
    if (indices.rank() < 1) throw OpError("scatter_nd needs indices of rank 1 or more");
    const std::int64_t depth = indices.shape.back();
    if (depth > data.rank()) throw OpError(fmt::format("indices address {} dimensions of a tensor of rank {}", depth, data.rank()));
    Shape expected(indices.shape.begin(), indices.shape.end() - 1);
    expected.insert(expected.end(), data.shape.begin() + depth, data.shape.end());
    if (updates.shape != expected) {
        throw OpError(fmt::format("updates have shape {} where {} is needed", shapeText(updates.shape), shapeText(expected)));
    }
    const std::vector<std::int64_t> strides = rowMajorStrides(data.shape);
    const std::int64_t slice = depth == 0 ? data.count() : strides[static_cast<std::size_t>(depth - 1)];
    const std::int64_t rows = depth == 0 ? 0 : indices.count() / depth;
    return single(scatterInto(data, updates, mode, [&](auto visit) {
        for (std::int64_t r = 0; r < rows; ++r) {
            std::int64_t base = 0;
            for (std::int64_t d = 0; d < depth; ++d) {
                const std::int64_t index = indices.ints[static_cast<std::size_t>(r * depth + d)];
                base += checkedIndex(index, data.shape[static_cast<std::size_t>(d)]) * strides[static_cast<std::size_t>(d)];
            }
            for (std::int64_t i = 0; i < slice; ++i) visit(r * slice + i, base + i);
        }
    }));
}

}  // namespace

void registerGatherScatterOps(OpRegistry& registry) {
    registry.add("gather", gather);
    registry.add("gather_along_axis", gatherAlongAxis);
    registry.add("gather_nd", gatherNd);
    registry.add("scatter", scatter);
    registry.add("scatter_along_axis", scatterAlongAxis);
    registry.add("scatter_nd", scatterNd);
}

}  // namespace platform::coreml
