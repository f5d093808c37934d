#include "Platform/MLX/Ops/Indexing.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace platform::mlx {

namespace {

struct SliceWindow {
    Shape shape;
    Strides strides;
    std::int64_t offset = 0;
};

std::int64_t clampPosition(std::int64_t position, std::int64_t extent) {
    if (position < 0) position += extent;
    return std::clamp<std::int64_t>(position, 0, extent);
}

SliceWindow sliceWindow(const MLXArray& a, const std::vector<std::int64_t>& start,
                        const std::vector<std::int64_t>& stop, const std::vector<std::int64_t>& step) {
    const std::size_t ndim = a.shape().size();
    if (start.size() != ndim || stop.size() != ndim || (!step.empty() && step.size() != ndim)) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("slice: give one start, stop and step per axis of {}", shapeText(a.shape())));
    }
    SliceWindow window{Shape(ndim), Strides(ndim), a.offset()};
    for (std::size_t i = 0; i < ndim; ++i) {
        const std::int64_t stride = step.empty() ? 1 : step[i];
        if (stride <= 0) throw MLXError(MLXError::Kind::invalidArgument, "slice: steps must be positive");
        const std::int64_t begin = clampPosition(start[i], a.shape()[i]);
        const std::int64_t end = std::max(begin, clampPosition(stop[i], a.shape()[i]));
        window.shape[i] = (end - begin + stride - 1) / stride;
        window.strides[i] = a.strides()[i] * stride;
        window.offset += begin * a.strides()[i];
    }
    return window;
}

std::vector<std::int64_t> checkedIndices(const MLXArray& indices, std::int64_t extent, const char* operation) {
    if (isFloating(indices.dtype())) {
        throw MLXError(MLXError::Kind::unsupportedType, fmt::format("{}: indices must be integers", operation));
    }
    std::vector<std::int64_t> values = detail::readVector<std::int64_t>(indices);
    for (std::int64_t& value : values) {
        if (value < 0) value += extent;
        if (value < 0 || value >= extent) {
            throw MLXError(MLXError::Kind::invalidArgument,
                           fmt::format("{}: index {} is outside an axis of size {}", operation,
                                       value < 0 ? value - extent : value, extent));
        }
    }
    return values;
}

}  // namespace

MLXArray slice(const MLXArray& a, const std::vector<std::int64_t>& start, const std::vector<std::int64_t>& stop,
               const std::vector<std::int64_t>& step) {
    SliceWindow window = sliceWindow(a, start, stop, step);
    return MLXArray::view(a.storage(), std::move(window.shape), std::move(window.strides), window.offset, a.dtype());
}

MLXArray sliceAxis(const MLXArray& a, int axis, std::int64_t start, std::int64_t stop, std::int64_t step) {
    const int at = normalizeAxis(axis, a.ndim(), "slice");
    std::vector<std::int64_t> starts(a.ndim(), 0);
    std::vector<std::int64_t> stops(a.shape().begin(), a.shape().end());
    std::vector<std::int64_t> steps(a.ndim(), 1);
    starts[at] = start;
    stops[at] = stop;
    steps[at] = step;
    return slice(a, starts, stops, steps);
}

MLXArray sliceUpdate(const MLXArray& a, const MLXArray& update, const std::vector<std::int64_t>& start,
                     const std::vector<std::int64_t>& stop, const std::vector<std::int64_t>& step) {
    MLXArray result = MLXArray::allocate(a.shape(), a.dtype());
    const SliceWindow window = sliceWindow(result, start, stop, step);
    const MLXArray values = broadcastTo(update.astype(a.dtype()), window.shape);
    detail::visitDtype(a.dtype(), [&](auto tag) {
        using T = decltype(tag);
        T* base = reinterpret_cast<T*>(result.storage()->mutableData());
        detail::readElements(a, base);
        const std::vector<T> replacement = detail::readVector<T>(values);
        detail::writeStrided(base + window.offset, window.shape, window.strides, replacement.data());
    });
    return result;
}

MLXArray take(const MLXArray& a, const MLXArray& indices, int axis) {
    const int at = normalizeAxis(axis, a.ndim(), "take");
    const MLXArray source = a.contiguous();
    const std::vector<std::int64_t> picks = checkedIndices(indices, a.shape()[at], "take");
    Shape shape(a.shape().begin(), a.shape().begin() + at);
    shape.insert(shape.end(), indices.shape().begin(), indices.shape().end());
    shape.insert(shape.end(), a.shape().begin() + at + 1, a.shape().end());
    MLXArray result = MLXArray::allocate(shape, a.dtype());

    std::int64_t outer = 1;
    for (int i = 0; i < at; ++i) outer *= a.shape()[i];
    std::int64_t inner = 1;
    for (int i = at + 1; i < a.ndim(); ++i) inner *= a.shape()[i];
    const std::size_t rowBytes = static_cast<std::size_t>(inner) * a.itemSize();
    const std::int64_t count = static_cast<std::int64_t>(picks.size());
    const std::byte* from = source.storage()->data() + source.offset() * a.itemSize();
    std::byte* to = result.storage()->mutableData();
    detail::forRange(outer * count, inner, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t job = begin; job < end; ++job) {
            const std::int64_t o = job / count;
            const std::int64_t k = job % count;
            std::memcpy(to + job * rowBytes, from + (o * a.shape()[at] + picks[k]) * rowBytes, rowBytes);
        }
    });
    return result;
}

MLXArray take(const MLXArray& a, const MLXArray& indices) { return take(reshape(a, {-1}), indices, 0); }

MLXArray takeAlongAxis(const MLXArray& a, const MLXArray& indices, int axis) {
    const int at = normalizeAxis(axis, a.ndim(), "takeAlongAxis");
    if (indices.ndim() != a.ndim()) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       "takeAlongAxis: the indices need as many dimensions as the array");
    }
    Shape aOuter = a.shape();
    aOuter[at] = 1;
    Shape iOuter = indices.shape();
    iOuter[at] = 1;
    Shape outShape = broadcastShapes(aOuter, iOuter);
    outShape[at] = indices.shape()[at];
    Shape aShape = outShape;
    aShape[at] = a.shape()[at];
    const MLXArray source = broadcastTo(a, aShape);
    const std::vector<std::int64_t> picks = checkedIndices(broadcastTo(indices, outShape), a.shape()[at],
                                                           "takeAlongAxis");
    MLXArray result = MLXArray::allocate(outShape, a.dtype());
    const std::size_t width = a.itemSize();
    const std::byte* from = source.storage()->data();
    std::byte* to = result.storage()->mutableData();
    const int ndim = a.ndim();
    detail::forRange(result.size(), ndim, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) {
            std::int64_t offset = source.offset();
            std::int64_t rest = i;
            for (int d = ndim - 1; d >= 0; --d) {
                const std::int64_t index = rest % outShape[d];
                rest /= outShape[d];
                offset += (d == at ? picks[i] : index) * source.strides()[d];
            }
            std::memcpy(to + i * width, from + offset * width, width);
        }
    });
    return result;
}

}  // namespace platform::mlx
