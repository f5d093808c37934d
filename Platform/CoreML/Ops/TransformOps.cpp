#include "Platform/CoreML/Ops/TransformOps.hpp"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"
#include "Platform/CoreML/Ops/Storage.hpp"

namespace platform::coreml {

namespace {

// A tensor of `shape` whose element at each coordinate is x's element at
// `source(coordinate)`, or zero where that is negative.
template <typename Source>
Tensor gatherBy(const Tensor& x, const Shape& shape, Source source) {
    Tensor out = makeLike(x, shape);
    withStorage(x, out, [&](const auto& in, auto& result) {
        forEachCoordinate(shape, [&](std::int64_t i, const std::vector<std::int64_t>& coordinate) {
            const std::int64_t from = source(coordinate);
            if (from >= 0) result[static_cast<std::size_t>(i)] = in[static_cast<std::size_t>(from)];
        });
    });
    return out;
}

std::int64_t offsetOf(const std::vector<std::int64_t>& coordinate, const std::vector<std::int64_t>& strides) {
    std::int64_t offset = 0;
    for (std::size_t d = 0; d < coordinate.size(); ++d) offset += coordinate[d] * strides[d];
    return offset;
}

// Seen as `view`, reordered by `perm`, then read as `shape`.
Tensor rearrange(const Tensor& x, Shape view, const std::vector<int>& perm, Shape shape) {
    Tensor viewed = x;
    viewed.shape = std::move(view);
    Tensor out = permute(viewed, perm);
    out.shape = std::move(shape);
    return out;
}

const Tensor& imageInput(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (x.rank() != 4) throw OpError(fmt::format("it needs a [batch, channel, height, width] input, not rank {}", x.rank()));
    return x;
}

std::int64_t blockArgument(const OpArguments& arguments, const std::string& name) {
    const std::int64_t block = arguments.integer(name);
    if (block < 1) throw OpError(fmt::format("'{}' must be positive, not {}", name, block));
    return block;
}

void requireDivisible(std::int64_t size, std::int64_t by, const char* what) {
    if (size % by != 0) throw OpError(fmt::format("the {} ({}) is not a multiple of {}", what, size, by));
}

// Channels move into blocks of space, the block position being the outer part of the channel index.
std::vector<Tensor> depthToSpace(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const std::int64_t b = blockArgument(arguments, "block_size");
    const std::int64_t n = x.shape[0], c = x.shape[1], h = x.shape[2], w = x.shape[3];
    requireDivisible(c, b * b, "channel count");
    return single(rearrange(x, {n, b, b, c / (b * b), h, w}, {0, 3, 4, 1, 5, 2}, {n, c / (b * b), h * b, w * b}));
}

std::vector<Tensor> spaceToDepth(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const std::int64_t b = blockArgument(arguments, "block_size");
    const std::int64_t n = x.shape[0], c = x.shape[1], h = x.shape[2], w = x.shape[3];
    requireDivisible(h, b, "height");
    requireDivisible(w, b, "width");
    return single(rearrange(x, {n, c, h / b, b, w / b, b}, {0, 3, 5, 1, 2, 4}, {n, c * b * b, h / b, w / b}));
}

// As depth_to_space, but the block position is the inner part of the channel index.
std::vector<Tensor> pixelShuffle(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const std::int64_t r = blockArgument(arguments, "upscale_factor");
    const std::int64_t n = x.shape[0], c = x.shape[1], h = x.shape[2], w = x.shape[3];
    requireDivisible(c, r * r, "channel count");
    return single(rearrange(x, {n, c / (r * r), r, r, h, w}, {0, 1, 4, 2, 5, 3}, {n, c / (r * r), h * r, w * r}));
}

std::vector<Tensor> pixelUnshuffle(const OpArguments& arguments) {
    const Tensor& x = imageInput(arguments);
    const std::int64_t r = blockArgument(arguments, "downscale_factor");
    const std::int64_t n = x.shape[0], c = x.shape[1], h = x.shape[2], w = x.shape[3];
    requireDivisible(h, r, "height");
    requireDivisible(w, r, "width");
    return single(rearrange(x, {n, c, h / r, r, w / r, r}, {0, 1, 3, 5, 2, 4}, {n, c * r * r, h / r, w / r}));
}

struct SpatialBlocks {
    std::vector<std::int64_t> block;
    std::vector<std::int64_t> before;
    std::vector<std::int64_t> after;
};

// block_shape and a [spatial, 2] table of paddings or crops for the dimensions after [batch, channel].
SpatialBlocks spatialBlocks(const OpArguments& arguments, const Tensor& x, const std::string& marginName) {
    SpatialBlocks blocks;
    blocks.block = arguments.integers("block_shape");
    const std::size_t spatial = blocks.block.size();
    if (spatial == 0 || static_cast<int>(spatial) + 2 != x.rank()) {
        throw OpError(fmt::format("block_shape has {} entries for an input of rank {}", spatial, x.rank()));
    }
    const std::vector<std::int64_t> margins = arguments.integers(marginName);
    if (margins.size() != 2 * spatial) throw OpError(fmt::format("'{}' needs {} entries", marginName, 2 * spatial));
    for (std::size_t i = 0; i < spatial; ++i) {
        if (blocks.block[i] < 1 || margins[2 * i] < 0 || margins[2 * i + 1] < 0) {
            throw OpError("block sizes must be positive and margins not negative");
        }
        blocks.before.push_back(margins[2 * i]);
        blocks.after.push_back(margins[2 * i + 1]);
    }
    return blocks;
}

// Pads (positive) or crops (negative) the spatial dimensions.
Tensor withMargins(const Tensor& x, const std::vector<std::int64_t>& before, const std::vector<std::int64_t>& after) {
    Shape shape = x.shape;
    for (std::size_t i = 0; i < before.size(); ++i) shape[i + 2] += before[i] + after[i];
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    return gatherBy(x, shape, [&](const std::vector<std::int64_t>& coordinate) -> std::int64_t {
        std::int64_t offset = coordinate[0] * strides[0] + coordinate[1] * strides[1];
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::int64_t at = coordinate[i + 2] - before[i];
            if (at < 0 || at >= x.shape[i + 2]) return -1;
            offset += at * strides[i + 2];
        }
        return offset;
    });
}

// Spatial blocks move into the batch, block position outermost.
std::vector<Tensor> spaceToBatch(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const SpatialBlocks blocks = spatialBlocks(arguments, x, "paddings");
    const Tensor padded = withMargins(x, blocks.before, blocks.after);
    const std::size_t spatial = blocks.block.size();
    Shape view{padded.shape[0], padded.shape[1]};
    Shape shape{padded.shape[0], padded.shape[1]};
    std::vector<int> perm;
    for (std::size_t i = 0; i < spatial; ++i) {
        requireDivisible(padded.shape[i + 2], blocks.block[i], "padded spatial size");
        view.push_back(padded.shape[i + 2] / blocks.block[i]);
        view.push_back(blocks.block[i]);
        shape[0] *= blocks.block[i];
        shape.push_back(padded.shape[i + 2] / blocks.block[i]);
        perm.push_back(static_cast<int>(3 + 2 * i));
    }
    perm.push_back(0);
    perm.push_back(1);
    for (std::size_t i = 0; i < spatial; ++i) perm.push_back(static_cast<int>(2 + 2 * i));
    return single(rearrange(padded, view, perm, shape));
}

std::vector<Tensor> batchToSpace(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const SpatialBlocks blocks = spatialBlocks(arguments, x, "crops");
    const std::size_t spatial = blocks.block.size();
    const std::int64_t total = std::accumulate(blocks.block.begin(), blocks.block.end(), std::int64_t{1}, std::multiplies<>());
    requireDivisible(x.shape[0], total, "batch");
    Shape view(blocks.block.begin(), blocks.block.end());
    view.push_back(x.shape[0] / total);
    view.push_back(x.shape[1]);
    Shape shape{x.shape[0] / total, x.shape[1]};
    std::vector<int> perm{static_cast<int>(spatial), static_cast<int>(spatial + 1)};
    for (std::size_t i = 0; i < spatial; ++i) {
        view.push_back(x.shape[i + 2]);
        shape.push_back(x.shape[i + 2] * blocks.block[i]);
        perm.push_back(static_cast<int>(spatial + 2 + i));
        perm.push_back(static_cast<int>(i));
    }
    const Tensor spread = rearrange(x, view, perm, shape);
    std::vector<std::int64_t> before, after;
    for (std::size_t i = 0; i < spatial; ++i) {
        if (blocks.before[i] + blocks.after[i] > shape[i + 2]) throw OpError("the crops are larger than the output");
        before.push_back(-blocks.before[i]);
        after.push_back(-blocks.after[i]);
    }
    return single(withMargins(spread, before, after));
}

std::vector<Tensor> reverse(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    std::vector<bool> flipped(x.shape.size(), !arguments.has("axes"));
    if (arguments.has("axes")) {
        for (std::int64_t axis : arguments.integers("axes")) flipped[static_cast<std::size_t>(normalizeAxis(axis, x.rank()))] = true;
    }
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    return single(gatherBy(x, x.shape, [&](std::vector<std::int64_t> coordinate) {
        for (std::size_t d = 0; d < coordinate.size(); ++d) {
            if (flipped[d]) coordinate[d] = x.shape[d] - 1 - coordinate[d];
        }
        return offsetOf(coordinate, strides);
    }));
}

// Reverses the first lengths[b] entries along seq_axis of each entry b along batch_axis.
std::vector<Tensor> reverseSequence(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::vector<std::int64_t> lengths = arguments.integers("lengths");
    const std::size_t sequence = static_cast<std::size_t>(normalizeAxis(arguments.integer("seq_axis", 0), x.rank()));
    const std::size_t batch = static_cast<std::size_t>(normalizeAxis(arguments.integer("batch_axis", 0), x.rank()));
    if (static_cast<std::int64_t>(lengths.size()) != x.shape[batch]) {
        throw OpError(fmt::format("lengths has {} entries for a batch of {}", lengths.size(), x.shape[batch]));
    }
    for (std::int64_t length : lengths) {
        if (length < 0 || length > x.shape[sequence]) throw OpError(fmt::format("a length of {} does not fit the sequence", length));
    }
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    return single(gatherBy(x, x.shape, [&](std::vector<std::int64_t> coordinate) {
        const std::int64_t length = lengths[static_cast<std::size_t>(coordinate[batch])];
        if (coordinate[sequence] < length) coordinate[sequence] = length - 1 - coordinate[sequence];
        return offsetOf(coordinate, strides);
    }));
}

// Windows of `size` every `stride` along axis, laid out as [..., windows, size, ...].
std::vector<Tensor> slidingWindows(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::size_t axis = static_cast<std::size_t>(normalizeAxis(arguments.integer("axis"), x.rank()));
    const std::int64_t size = arguments.integer("size");
    const std::int64_t stride = arguments.integer("stride", 1);
    if (size < 1 || stride < 1 || size > x.shape[axis]) throw OpError("windows need a positive size within the axis and a positive stride");
    Shape shape = x.shape;
    shape[axis] = (x.shape[axis] - size) / stride + 1;
    shape.insert(shape.begin() + static_cast<std::ptrdiff_t>(axis) + 1, size);
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    return single(gatherBy(x, shape, [&](const std::vector<std::int64_t>& coordinate) {
        std::vector<std::int64_t> source(coordinate);
        source[axis] = coordinate[axis] * stride + coordinate[axis + 1];
        source.erase(source.begin() + static_cast<std::ptrdiff_t>(axis) + 1);
        return offsetOf(source, strides);
    }));
}

std::vector<Tensor> identity(const OpArguments& arguments) { return single(arguments.tensor("x")); }

std::vector<Tensor> flatten2d(const OpArguments& arguments) {
    Tensor out = arguments.tensor("x");
    const std::int64_t given = arguments.integer("axis", 1);
    const std::int64_t axis = given < 0 ? given + out.rank() : given;
    if (axis < 0 || axis > out.rank()) throw OpError(fmt::format("axis {} is outside a tensor of rank {}", given, out.rank()));
    const auto split = out.shape.begin() + static_cast<std::ptrdiff_t>(axis);
    const std::int64_t outer = std::accumulate(out.shape.begin(), split, std::int64_t{1}, std::multiplies<>());
    const std::int64_t inner = std::accumulate(split, out.shape.end(), std::int64_t{1}, std::multiplies<>());
    out.shape = {outer, inner};
    return single(std::move(out));
}

// The new shape joins ref_tensors[i].shape[begins[i]:ends[i]] (to the end where end_masks[i]).
std::vector<Tensor> reshapeLike(const OpArguments& arguments) {
    Tensor out = arguments.tensor("x");
    const std::vector<const Tensor*> references = arguments.tensors("ref_tensors");
    const std::vector<std::int64_t> begins = arguments.integers("begins");
    const std::vector<std::int64_t> ends = arguments.integers("ends");
    const std::vector<std::int64_t> masks = arguments.integers("end_masks");
    if (begins.size() != references.size() || ends.size() != references.size() || masks.size() != references.size()) {
        throw OpError("begins, ends and end_masks need one entry per reference tensor");
    }
    Shape shape;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const Shape& from = references[i]->shape;
        const std::int64_t rank = static_cast<std::int64_t>(from.size());
        const std::int64_t first = begins[i] < 0 ? begins[i] + rank : begins[i];
        const std::int64_t last = masks[i] != 0 ? rank : (ends[i] < 0 ? ends[i] + rank : ends[i]);
        if (first < 0 || last > rank || first > last) throw OpError(fmt::format("reference {} has no dimensions {} to {}", i, begins[i], ends[i]));
        shape.insert(shape.end(), from.begin() + first, from.begin() + last);
    }
    if (elementCount(shape) != out.count()) {
        throw OpError(fmt::format("shape {} cannot be reshaped to {}", shapeText(out.shape), shapeText(shape)));
    }
    out.shape = std::move(shape);
    return single(std::move(out));
}

std::vector<Tensor> fillLike(const OpArguments& arguments) {
    const Tensor& reference = arguments.tensor("ref_tensor");
    const Tensor* value = arguments.optionalTensor("value");
    const bool isFloat = value == nullptr || value->isFloat();
    Tensor out = Tensor::make(isFloat ? (value ? value->type : ElementType::fp32) : value->type, reference.shape);
    if (isFloat) {
        std::fill(out.floats.begin(), out.floats.end(), value ? value->floatAt(0) : 0.0f);
    } else {
        std::fill(out.ints.begin(), out.ints.end(), static_cast<std::int32_t>(value->intAt(0)));
    }
    return single(std::move(out));
}

// Indices that sort along axis; equal values keep their order.
std::vector<Tensor> argsort(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const int axis = normalizeAxis(arguments.integer("axis", -1), x.rank());
    const bool ascending = arguments.flag("ascending", false);
    const std::vector<float> values = x.toFloats();
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    const std::int64_t length = x.shape[static_cast<std::size_t>(axis)];
    const std::int64_t step = strides[static_cast<std::size_t>(axis)];
    Tensor out = Tensor::makeInt(ElementType::int32, x.shape);
    std::vector<std::int64_t> order(static_cast<std::size_t>(length));
    forEachCoordinate(x.shape, [&](std::int64_t i, const std::vector<std::int64_t>& coordinate) {
        if (coordinate[static_cast<std::size_t>(axis)] != 0) return;
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
            const float va = values[static_cast<std::size_t>(i + a * step)];
            const float vb = values[static_cast<std::size_t>(i + b * step)];
            return ascending ? va < vb : va > vb;
        });
        for (std::int64_t k = 0; k < length; ++k) {
            out.ints[static_cast<std::size_t>(i + k * step)] = static_cast<std::int32_t>(order[static_cast<std::size_t>(k)]);
        }
    });
    return single(std::move(out));
}

// The coordinates of every non-zero element, one row each, in row-major order.
std::vector<Tensor> nonZero(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    std::vector<std::int32_t> found;
    std::int64_t rows = 0;
    forEachCoordinate(x.shape, [&](std::int64_t i, const std::vector<std::int64_t>& coordinate) {
        if (x.floatAt(i) == 0.0f) return;
        for (std::int64_t c : coordinate) found.push_back(static_cast<std::int32_t>(c));
        ++rows;
    });
    Tensor out = Tensor::makeInt(ElementType::int32, {rows, x.rank()});
    std::copy(found.begin(), found.end(), out.ints.begin());
    return single(std::move(out));
}

}  // namespace

void registerTransformOps(OpRegistry& registry) {
    registry.add("identity", identity);
    registry.add("depth_to_space", depthToSpace);
    registry.add("space_to_depth", spaceToDepth);
    registry.add("pixel_shuffle", pixelShuffle);
    registry.add("pixel_unshuffle", pixelUnshuffle);
    registry.add("space_to_batch", spaceToBatch);
    registry.add("batch_to_space", batchToSpace);
    registry.add("reverse", reverse);
    registry.add("reverse_sequence", reverseSequence);
    registry.add("sliding_windows", slidingWindows);
    registry.add("flatten2d", flatten2d);
    registry.add("reshape_like", reshapeLike);
    registry.add("fill_like", fillLike);
    registry.add("argsort", argsort);
    registry.add("non_zero", nonZero);
}

}  // namespace platform::coreml
