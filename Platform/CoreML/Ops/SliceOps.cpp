#include "Platform/CoreML/Ops/SliceOps.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "Platform/CoreML/Float16.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"
#include "Platform/CoreML/Ops/Storage.hpp"

namespace platform::coreml {

namespace {

struct DimensionSlice {
    std::int64_t start = 0;
    std::int64_t step = 1;
    std::int64_t count = 0;
};

// Where the elements of a slice lie in one unbroken run of x (a layer of a
// stacked cache, say): single positions along the outer dimensions, a unit
// step range along one, the inner ones whole. Nothing when they do not.
std::optional<std::int64_t> contiguousStart(const Shape& shape, const std::vector<DimensionSlice>& slices) {
    const std::vector<std::int64_t> strides = rowMajorStrides(shape);
    std::int64_t start = 0;
    std::size_t d = 0;
    while (d < slices.size() && slices[d].count == 1) start += slices[d].start * strides[d++];
    if (d < slices.size()) {
        if (slices[d].step != 1) return std::nullopt;
        start += slices[d].start * strides[d];
        for (++d; d < slices.size(); ++d) {
            if (slices[d].start != 0 || slices[d].step != 1 || slices[d].count != shape[d]) return std::nullopt;
        }
    }
    return start;
}

// Row by row along the last dimension, which a unit step copies whole; an
// unbroken run shares x's elements instead.
Tensor gatherSlices(const Tensor& x, const std::vector<DimensionSlice>& slices, Shape resultShape) {
    const std::optional<std::int64_t> start = elementCount(resultShape) > 0 ? contiguousStart(x.shape, slices) : std::nullopt;
    if (start) {
        Tensor part;
        part.type = x.type;
        part.shape = std::move(resultShape);
        const auto offset = static_cast<std::size_t>(*start);
        const auto count = static_cast<std::size_t>(part.count());
        if (x.isHalves()) {
            part.halves = x.halves.slice(offset, count);
        } else if (x.isFloat()) {
            part.floats = x.floats.slice(offset, count);
        } else {
            part.ints = x.ints.slice(offset, count);
        }
        return part;
    }
    Shape shape;
    for (const DimensionSlice& slice : slices) shape.push_back(slice.count);
    const std::vector<std::int64_t> strides = rowMajorStrides(x.shape);
    // A cache read in half precision stays in halves.
    Tensor out = x.isHalves() ? Tensor::makeHalves(x.type, shape) : Tensor::makeUnfilled(x.type, shape);
    const std::int64_t total = elementCount(shape);
    const std::size_t outer = shape.empty() ? 0 : shape.size() - 1;
    const std::int64_t inner = shape.empty() ? 1 : shape.back();
    const std::int64_t innerStart = shape.empty() ? 0 : slices.back().start * strides.back();
    const std::int64_t innerStep = shape.empty() ? 0 : slices.back().step * strides.back();
    const auto copyRows = [&](const auto& in, auto& target) {
        std::vector<std::int64_t> at(outer, 0);
        for (std::int64_t row = 0; row < total / inner; ++row) {
            std::int64_t offset = innerStart;
            for (std::size_t d = 0; d < outer; ++d) offset += (slices[d].start + at[d] * slices[d].step) * strides[d];
            const auto* source = in.data() + offset;
            auto* destination = target.data() + row * inner;
            if (innerStep == 1) {
                std::copy(source, source + inner, destination);
            } else {
                for (std::int64_t j = 0; j < inner; ++j) destination[j] = source[j * innerStep];
            }
            for (std::size_t d = outer; d-- > 0;) {
                if (++at[d] < shape[d]) break;
                at[d] = 0;
            }
        }
    };
    if (total > 0 && x.isHalves()) {
        copyRows(x.halves, out.halves);
    } else if (total > 0) {
        withStorage(x, out, copyRows);
    }
    out.shape = std::move(resultShape);
    return out;
}

std::vector<bool> masks(const OpArguments& arguments, const std::string& name, std::size_t rank) {
    std::vector<bool> values(rank, false);
    if (!arguments.has(name)) return values;
    const std::vector<std::int64_t> given = arguments.integers(name);
    for (std::size_t i = 0; i < std::min(rank, given.size()); ++i) values[i] = given[i] != 0;
    return values;
}

// Python slicing per dimension: negative positions count from the end, masks
// take the whole extent, positions are clamped to the dimension. The shape
// of the result, squeezed dimensions left out, goes to resultShape.
std::vector<DimensionSlice> indexSlices(const OpArguments& arguments, const Shape& shape, Shape& resultShape) {
    const std::size_t rank = shape.size();
    const std::vector<std::int64_t> begin = arguments.integers("begin");
    const std::vector<std::int64_t> end = arguments.integers("end");
    std::vector<std::int64_t> stride = arguments.integers("stride", std::vector<std::int64_t>(rank, 1));
    if (begin.size() != rank || end.size() != rank || stride.size() != rank) {
        throw OpError(fmt::format("begin, end and stride need {} entries each", rank));
    }
    const std::vector<bool> beginMask = masks(arguments, "begin_mask", rank);
    const std::vector<bool> endMask = masks(arguments, "end_mask", rank);
    const std::vector<bool> squeezeMask = masks(arguments, "squeeze_mask", rank);
    std::vector<DimensionSlice> slices(rank);
    for (std::size_t d = 0; d < rank; ++d) {
        const std::int64_t size = shape[d];
        const std::int64_t step = stride[d];
        if (step == 0) throw OpError("a stride cannot be 0");
        std::int64_t first = begin[d];
        std::int64_t last = end[d];
        if (first < 0) first += size;
        if (last < 0) last += size;
        if (step > 0) {
            first = beginMask[d] ? 0 : std::clamp<std::int64_t>(first, 0, size);
            last = endMask[d] ? size : std::clamp<std::int64_t>(last, 0, size);
        } else {
            first = beginMask[d] ? size - 1 : std::clamp<std::int64_t>(first, -1, size - 1);
            last = endMask[d] ? -1 : std::clamp<std::int64_t>(last, -1, size - 1);
        }
        std::int64_t count = step > 0 ? (last - first + step - 1) / step : (first - last - step - 1) / -step;
        count = std::max<std::int64_t>(0, count);
        if (squeezeMask[d]) {
            if (begin[d] >= size || begin[d] < -size) throw OpError(fmt::format("index {} is outside dimension {}", begin[d], d));
            first = begin[d] < 0 ? begin[d] + size : begin[d];
            count = 1;
        } else {
            resultShape.push_back(count);
        }
        slices[d] = DimensionSlice{first, step, count};
    }
    return slices;
}

std::vector<Tensor> sliceByIndex(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    Shape resultShape;
    const std::vector<DimensionSlice> slices = indexSlices(arguments, x.shape, resultShape);
    return single(gatherSlices(x, slices, resultShape));
}

// x with the part slice_by_index would take replaced by update.
std::vector<Tensor> sliceUpdate(const OpArguments& arguments) {
    Tensor out = arguments.movableTensor("x");
    writeSlice(arguments, out.shape, out);
    return single(std::move(out));
}

std::vector<Tensor> sliceBySize(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::size_t rank = x.shape.size();
    const std::vector<std::int64_t> begin = arguments.integers("begin");
    const std::vector<std::int64_t> size = arguments.integers("size");
    if (begin.size() != rank || size.size() != rank) throw OpError(fmt::format("begin and size need {} entries each", rank));
    std::vector<DimensionSlice> slices(rank);
    Shape resultShape;
    for (std::size_t d = 0; d < rank; ++d) {
        const std::int64_t first = begin[d] < 0 ? begin[d] + x.shape[d] : begin[d];
        const std::int64_t count = size[d] == -1 ? x.shape[d] - first : size[d];
        if (first < 0 || count < 0 || first + count > x.shape[d]) {
            throw OpError(fmt::format("a slice of {} from {} does not fit dimension {} of size {}", count, begin[d], d, x.shape[d]));
        }
        slices[d] = DimensionSlice{first, 1, count};
        resultShape.push_back(count);
    }
    return single(gatherSlices(x, slices, resultShape));
}

}  // namespace

void writeSlice(const OpArguments& arguments, const Shape& shape, Tensor& target) {
    const Tensor& update = arguments.tensor("update");
    Shape resultShape;
    const std::vector<DimensionSlice> slices = indexSlices(arguments, shape, resultShape);
    if (update.shape != resultShape) {
        throw OpError(fmt::format("the update has shape {} for a slice of shape {}", shapeText(update.shape), shapeText(resultShape)));
    }
    if (update.isFloat() != target.isFloat()) throw OpError("the update and x must both be floating-point or both integer");
    Shape counts;
    for (const DimensionSlice& slice : slices) counts.push_back(slice.count);
    const std::vector<std::int64_t> strides = rowMajorStrides(shape);
    const auto forEachTarget = [&](auto write) {
        forEachCoordinate(counts, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
            std::int64_t offset = 0;
            for (std::size_t d = 0; d < at.size(); ++d) offset += (slices[d].start + at[d] * slices[d].step) * strides[d];
            write(offset, i);
        });
    };
    if (target.isHalves()) {
        // A state kept in half precision takes the update rounded to halves.
        std::uint16_t* elements = target.halves.data();
        forEachTarget([&](std::int64_t offset, std::int64_t i) { elements[offset] = floatToHalf(update.floatAt(i)); });
        return;
    }
    withStorage(update, target, [&](const auto& values, auto& storage) {
        auto* elements = storage.data();
        forEachTarget([&](std::int64_t offset, std::int64_t i) { elements[offset] = values[static_cast<std::size_t>(i)]; });
    });
}

void registerSliceOps(OpRegistry& registry) {
    registry.add("slice_by_index", sliceByIndex);
    registry.add("slice_by_size", sliceBySize);
    registry.add("slice_update", sliceUpdate);
}

}  // namespace platform::coreml
