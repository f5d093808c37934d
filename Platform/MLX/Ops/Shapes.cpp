#include "Platform/MLX/Ops/Shapes.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <numeric>

namespace platform::mlx {

namespace {

MLXError shapeError(const std::string& message) { return MLXError(MLXError::Kind::shapeMismatch, message); }

Shape resolveShape(Shape shape, std::int64_t size) {
    std::int64_t known = 1;
    int inferred = -1;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == -1) {
            if (inferred >= 0) throw shapeError("reshape: only one size may be -1");
            inferred = static_cast<int>(i);
        } else {
            known *= shape[i];
        }
    }
    if (inferred >= 0) {
        if (known == 0 || size % known != 0) {
            throw shapeError(fmt::format("reshape: cannot fit {} elements into {}", size, shapeText(shape)));
        }
        shape[inferred] = size / known;
    }
    if (shapeSize(shape) != size) {
        throw shapeError(fmt::format("reshape: cannot fit {} elements into {}", size, shapeText(shape)));
    }
    return shape;
}

}  // namespace

MLXArray reshape(const MLXArray& a, Shape shape) {
    shape = resolveShape(std::move(shape), a.size());
    const MLXArray source = a.contiguous();
    return MLXArray::view(source.storage(), shape, rowMajorStrides(shape), source.offset(), source.dtype());
}

MLXArray flatten(const MLXArray& a, int startAxis, int endAxis) {
    if (a.ndim() == 0) return reshape(a, {1});
    const int start = normalizeAxis(startAxis, a.ndim(), "flatten");
    const int end = normalizeAxis(endAxis, a.ndim(), "flatten");
    if (start > end) throw MLXError(MLXError::Kind::invalidArgument, "flatten: the start axis is after the end axis");
    Shape shape(a.shape().begin(), a.shape().begin() + start);
    std::int64_t folded = 1;
    for (int i = start; i <= end; ++i) folded *= a.shape()[i];
    shape.push_back(folded);
    shape.insert(shape.end(), a.shape().begin() + end + 1, a.shape().end());
    return reshape(a, shape);
}

MLXArray transpose(const MLXArray& a, const std::vector<int>& axes) {
    if (static_cast<int>(axes.size()) != a.ndim()) {
        throw shapeError(fmt::format("transpose: {} axes given for an array with {} dimensions", axes.size(),
                                     a.ndim()));
    }
    Shape shape(axes.size());
    Strides strides(axes.size());
    std::vector<bool> seen(axes.size(), false);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const int axis = normalizeAxis(axes[i], a.ndim(), "transpose");
        if (seen[axis]) throw MLXError(MLXError::Kind::invalidArgument, "transpose: an axis is repeated");
        seen[axis] = true;
        shape[i] = a.shape()[axis];
        strides[i] = a.strides()[axis];
    }
    return MLXArray::view(a.storage(), shape, strides, a.offset(), a.dtype());
}

MLXArray transpose(const MLXArray& a) {
    std::vector<int> axes(a.ndim());
    std::iota(axes.rbegin(), axes.rend(), 0);
    return transpose(a, axes);
}

MLXArray swapaxes(const MLXArray& a, int axis1, int axis2) {
    std::vector<int> axes(a.ndim());
    std::iota(axes.begin(), axes.end(), 0);
    std::swap(axes[normalizeAxis(axis1, a.ndim(), "swapaxes")], axes[normalizeAxis(axis2, a.ndim(), "swapaxes")]);
    return transpose(a, axes);
}

MLXArray moveaxis(const MLXArray& a, int source, int destination) {
    const int from = normalizeAxis(source, a.ndim(), "moveaxis");
    const int to = normalizeAxis(destination, a.ndim(), "moveaxis");
    std::vector<int> axes;
    for (int i = 0; i < a.ndim(); ++i) {
        if (i != from) axes.push_back(i);
    }
    axes.insert(axes.begin() + to, from);
    return transpose(a, axes);
}

MLXArray expandDims(const MLXArray& a, int axis) { return expandDims(a, std::vector<int>{axis}); }

MLXArray expandDims(const MLXArray& a, const std::vector<int>& axes) {
    const int ndim = a.ndim() + static_cast<int>(axes.size());
    std::vector<bool> added(ndim, false);
    for (int axis : axes) {
        const int position = normalizeAxis(axis, ndim, "expandDims");
        if (added[position]) throw MLXError(MLXError::Kind::invalidArgument, "expandDims: an axis is repeated");
        added[position] = true;
    }
    Shape shape;
    Strides strides;
    int source = 0;
    for (int i = 0; i < ndim; ++i) {
        if (added[i]) {
            shape.push_back(1);
            strides.push_back(0);
        } else {
            shape.push_back(a.shape()[source]);
            strides.push_back(a.strides()[source]);
            ++source;
        }
    }
    return MLXArray::view(a.storage(), shape, strides, a.offset(), a.dtype());
}

MLXArray squeeze(const MLXArray& a) {
    std::vector<int> axes;
    for (int i = 0; i < a.ndim(); ++i) {
        if (a.shape()[i] == 1) axes.push_back(i);
    }
    return squeeze(a, axes);
}

MLXArray squeeze(const MLXArray& a, const std::vector<int>& axes) {
    std::vector<bool> removed(a.ndim(), false);
    for (int axis : axes) {
        const int position = normalizeAxis(axis, a.ndim(), "squeeze");
        if (a.shape()[position] != 1) {
            throw shapeError(fmt::format("squeeze: axis {} of {} has size {}, not 1", axis, shapeText(a.shape()),
                                         a.shape()[position]));
        }
        removed[position] = true;
    }
    Shape shape;
    Strides strides;
    for (int i = 0; i < a.ndim(); ++i) {
        if (removed[i]) continue;
        shape.push_back(a.shape()[i]);
        strides.push_back(a.strides()[i]);
    }
    return MLXArray::view(a.storage(), shape, strides, a.offset(), a.dtype());
}

MLXArray broadcastTo(const MLXArray& a, const Shape& shape) {
    if (a.shape() == shape) return a;
    if (broadcastShapes(a.shape(), shape) != shape || a.ndim() > static_cast<int>(shape.size())) {
        throw shapeError(fmt::format("Shape {} cannot be broadcast to {}", shapeText(a.shape()), shapeText(shape)));
    }
    Strides strides(shape.size(), 0);
    const std::size_t lead = shape.size() - a.shape().size();
    for (std::size_t i = 0; i < a.shape().size(); ++i) {
        strides[lead + i] = a.shape()[i] == 1 && shape[lead + i] != 1 ? 0 : a.strides()[i];
    }
    return MLXArray::view(a.storage(), shape, strides, a.offset(), a.dtype());
}

MLXArray concatenate(const std::vector<MLXArray>& arrays, int axis) {
    if (arrays.empty()) throw MLXError(MLXError::Kind::invalidArgument, "concatenate: no arrays given");
    const int ndim = arrays.front().ndim();
    const int at = normalizeAxis(axis, ndim, "concatenate");
    Dtype type = arrays.front().dtype();
    Shape shape = arrays.front().shape();
    shape[at] = 0;
    for (const MLXArray& a : arrays) {
        Shape other = a.shape();
        if (a.ndim() != ndim) throw shapeError("concatenate: the arrays differ in their number of dimensions");
        other[at] = 0;
        Shape expected = shape;
        expected[at] = 0;
        if (other != expected) {
            throw shapeError(fmt::format("concatenate: shape {} does not match {} outside axis {}",
                                         shapeText(a.shape()), shapeText(arrays.front().shape()), axis));
        }
        shape[at] += a.shape()[at];
        type = promoteTypes(type, a.dtype());
    }
    MLXArray result = MLXArray::allocate(shape, type);
    std::int64_t position = 0;
    for (const MLXArray& a : arrays) {
        const std::int64_t length = a.shape()[at];
        if (length == 0) continue;
        const MLXArray part = a.astype(type);
        detail::visitDtype(type, [&](auto tag) {
            using T = decltype(tag);
            T* base = reinterpret_cast<T*>(result.storage()->mutableData()) + position * result.strides()[at];
            if (part.isContiguous()) {
                detail::writeStrided(base, part.shape(), result.strides(), part.data<T>());
                return;
            }
            const std::vector<T> values = detail::readVector<T>(part);
            detail::writeStrided(base, part.shape(), result.strides(), values.data());
        });
        position += length;
    }
    return result;
}

namespace {

// Positions a growable buffer gains at a time: a cache gets one per decoded token.
constexpr std::int64_t kGrowthStep = 256;

// The length along `axis` the buffer under `a` has room for, when `a` is an
// array that appendAlong made: the row-major layout of its shape with that
// axis longer, from the buffer's start. Zero otherwise.
std::int64_t roomAlong(const MLXArray& a, int axis) {
    if (a.offset() != 0 || a.storage()->appendedLength() != a.shape()[axis]) return 0;
    const Strides& strides = a.strides();
    const std::int64_t step = strides[axis];
    const std::int64_t capacity = axis == 0 ? static_cast<std::int64_t>(a.storage()->size() / a.itemSize()) / std::max<std::int64_t>(step, 1)
                                            : strides[axis - 1] / std::max<std::int64_t>(step, 1);
    Shape full = a.shape();
    full[axis] = capacity;
    return rowMajorStrides(full) == strides ? capacity : 0;
}

// `a` copied into a new buffer with room along `axis` for `length` positions
// or more, of which the first `length` are claimed.
MLXArray growableCopy(const MLXArray& a, int axis, std::int64_t length) {
    Shape full = a.shape();
    full[axis] = (length + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    const Strides strides = rowMajorStrides(full);
    auto storage = Storage::allocate(static_cast<std::size_t>(shapeSize(full)) * a.itemSize());
    storage->markAppended(length);
    detail::visitDtype(a.dtype(), [&](auto tag) {
        using T = decltype(tag);
        const std::vector<T> values = detail::readVector<T>(a);
        detail::writeStrided(reinterpret_cast<T*>(storage->mutableData()), a.shape(), strides, values.data());
    });
    return MLXArray::view(std::move(storage), a.shape(), strides, 0, a.dtype());
}

}  // namespace

MLXArray appendAlong(const MLXArray& base, const MLXArray& tail, int axis) {
    const int at = normalizeAxis(axis, base.ndim(), "appendAlong");
    Shape expected = base.shape();
    expected[at] = tail.ndim() == base.ndim() ? tail.shape()[at] : 0;
    if (tail.shape() != expected) {
        throw shapeError(fmt::format("appendAlong: shape {} does not extend {} along axis {}", shapeText(tail.shape()),
                                     shapeText(base.shape()), axis));
    }
    const Dtype type = promoteTypes(base.dtype(), tail.dtype());
    const std::int64_t length = base.shape()[at];
    const std::int64_t longer = length + tail.shape()[at];
    const bool inPlace = base.dtype() == type && roomAlong(base, at) >= longer && base.storage()->claimAppend(length, longer);
    const MLXArray grown = inPlace ? base : growableCopy(base.astype(type), at, longer);
    // Only this call writes past `length`: the buffer's claim moved on, and
    // every other array over it ends at or before `length`.
    if (tail.size() > 0) {
        const MLXArray part = tail.astype(type);
        detail::visitDtype(type, [&](auto tag) {
            using T = decltype(tag);
            T* start = reinterpret_cast<T*>(grown.storage()->mutableData()) + length * grown.strides()[at];
            if (part.isContiguous()) {
                detail::writeStrided(start, part.shape(), grown.strides(), part.data<T>());
                return;
            }
            const std::vector<T> values = detail::readVector<T>(part);
            detail::writeStrided(start, part.shape(), grown.strides(), values.data());
        });
    }
    Shape shape = base.shape();
    shape[at] = longer;
    return MLXArray::view(grown.storage(), shape, grown.strides(), 0, type);
}

MLXArray stack(const std::vector<MLXArray>& arrays, int axis) {
    if (arrays.empty()) throw MLXError(MLXError::Kind::invalidArgument, "stack: no arrays given");
    for (const MLXArray& a : arrays) {
        if (a.shape() != arrays.front().shape()) {
            throw shapeError(fmt::format("stack: shape {} differs from {}", shapeText(a.shape()),
                                         shapeText(arrays.front().shape())));
        }
    }
    const int at = normalizeAxis(axis, arrays.front().ndim() + 1, "stack");
    std::vector<MLXArray> expanded;
    expanded.reserve(arrays.size());
    for (const MLXArray& a : arrays) expanded.push_back(expandDims(a, at));
    return concatenate(expanded, at);
}

std::vector<MLXArray> split(const MLXArray& a, int sections, int axis) {
    const int at = normalizeAxis(axis, a.ndim(), "split");
    if (sections <= 0 || a.shape()[at] % sections != 0) {
        throw shapeError(fmt::format("split: axis {} of size {} cannot be split into {} equal parts", axis,
                                     a.shape()[at], sections));
    }
    std::vector<std::int64_t> indices;
    const std::int64_t step = a.shape()[at] / sections;
    for (int i = 1; i < sections; ++i) indices.push_back(i * step);
    return split(a, indices, at);
}

std::vector<MLXArray> split(const MLXArray& a, const std::vector<std::int64_t>& indices, int axis) {
    const int at = normalizeAxis(axis, a.ndim(), "split");
    std::vector<MLXArray> parts;
    std::int64_t start = 0;
    for (std::size_t i = 0; i <= indices.size(); ++i) {
        const std::int64_t stop = i < indices.size() ? std::min(indices[i], a.shape()[at]) : a.shape()[at];
        parts.push_back(sliceAxis(a, at, start, std::max(start, stop)));
        start = std::max(start, stop);
    }
    return parts;
}

MLXArray pad(const MLXArray& a, const std::vector<std::pair<std::int64_t, std::int64_t>>& widths, double value) {
    std::vector<int> axes(a.ndim());
    std::iota(axes.begin(), axes.end(), 0);
    if (widths.size() == 1) {
        return pad(a, axes, std::vector<std::pair<std::int64_t, std::int64_t>>(a.ndim(), widths.front()), value);
    }
    return pad(a, axes, widths, value);
}

MLXArray pad(const MLXArray& a, const std::vector<int>& axes,
             const std::vector<std::pair<std::int64_t, std::int64_t>>& widths, double value) {
    if (axes.size() != widths.size()) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("pad: {} axes but {} pad widths", axes.size(), widths.size()));
    }
    Shape shape = a.shape();
    std::vector<std::int64_t> starts(a.ndim(), 0);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const int axis = normalizeAxis(axes[i], a.ndim(), "pad");
        if (widths[i].first < 0 || widths[i].second < 0) {
            throw MLXError(MLXError::Kind::invalidArgument, "pad: pad widths must not be negative");
        }
        shape[axis] += widths[i].first + widths[i].second;
        starts[axis] = widths[i].first;
    }
    const MLXArray filled = broadcastTo(MLXArray::scalar(value, a.dtype()), shape).contiguous();
    std::vector<std::int64_t> stops(a.ndim());
    for (int i = 0; i < a.ndim(); ++i) stops[i] = starts[i] + a.shape()[i];
    return sliceUpdate(filled, a, starts, stops);
}

}  // namespace platform::mlx
