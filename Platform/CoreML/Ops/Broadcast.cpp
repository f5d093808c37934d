#include "Platform/CoreML/Ops/Broadcast.hpp"

#include <fmt/format.h>

namespace platform::coreml {

Shape broadcastShapes(const Shape& a, const Shape& b) {
    const std::size_t rank = std::max(a.size(), b.size());
    Shape result(rank, 1);
    for (std::size_t i = 0; i < rank; ++i) {
        const std::int64_t da = i < rank - a.size() ? 1 : a[i - (rank - a.size())];
        const std::int64_t db = i < rank - b.size() ? 1 : b[i - (rank - b.size())];
        if (da != db && da != 1 && db != 1) {
            throw OpError(fmt::format("shapes {} and {} do not broadcast", shapeText(a), shapeText(b)));
        }
        result[i] = da == 1 ? db : da;
    }
    return result;
}

std::vector<std::int64_t> broadcastStrides(const Shape& shape, const Shape& outputShape) {
    const std::size_t rank = outputShape.size();
    std::vector<std::int64_t> strides(rank, 0);
    std::int64_t running = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        const std::size_t target = i + (rank - shape.size());
        strides[target] = shape[i] == 1 ? 0 : running;
        running *= shape[i];
    }
    return strides;
}

}  // namespace platform::coreml
