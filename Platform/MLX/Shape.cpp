#include "Platform/MLX/Shape.hpp"

#include "Platform/MLX/MLXError.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace platform::mlx {

std::int64_t shapeSize(const Shape& shape) {
    std::int64_t size = 1;
    for (std::int64_t extent : shape) size *= extent;
    return size;
}

Strides rowMajorStrides(const Shape& shape) {
    Strides strides(shape.size());
    std::int64_t stride = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        strides[i] = stride;
        stride *= shape[i];
    }
    return strides;
}

std::string shapeText(const Shape& shape) { return fmt::format("[{}]", fmt::join(shape, ", ")); }

int normalizeAxis(int axis, int ndim, const char* operation) {
    if (axis < -ndim || axis >= ndim) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("{}: axis {} is out of range for an array with {} dimensions", operation,
                                   axis, ndim));
    }
    return axis < 0 ? axis + ndim : axis;
}

Shape broadcastShapes(const Shape& a, const Shape& b) {
    const std::size_t ndim = std::max(a.size(), b.size());
    Shape result(ndim);
    for (std::size_t i = 0; i < ndim; ++i) {
        const std::int64_t da = i < ndim - a.size() ? 1 : a[i - (ndim - a.size())];
        const std::int64_t db = i < ndim - b.size() ? 1 : b[i - (ndim - b.size())];
        if (da != db && da != 1 && db != 1) {
            throw MLXError(MLXError::Kind::shapeMismatch,
                           fmt::format("Shapes {} and {} cannot be broadcast together", shapeText(a),
                                       shapeText(b)));
        }
        result[i] = da == 1 ? db : da;
    }
    return result;
}

}  // namespace platform::mlx
