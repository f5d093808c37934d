#pragma once

#include <cstdint>

#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// A tensor seen as [outer, axis, inner] around one axis: element (o, a, i)
// is at (o × axis + a) × inner + i.
struct AxisLayout {
    std::int64_t outer = 1;
    std::int64_t axis = 1;
    std::int64_t inner = 1;
};

AxisLayout layoutAround(const Shape& shape, int axis);

}  // namespace platform::coreml
