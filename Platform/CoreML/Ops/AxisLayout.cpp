#include "Platform/CoreML/Ops/AxisLayout.hpp"

namespace platform::coreml {

AxisLayout layoutAround(const Shape& shape, int axis) {
    AxisLayout layout;
    for (int d = 0; d < static_cast<int>(shape.size()); ++d) {
        if (d < axis) layout.outer *= shape[static_cast<std::size_t>(d)];
        if (d == axis) layout.axis = shape[static_cast<std::size_t>(d)];
        if (d > axis) layout.inner *= shape[static_cast<std::size_t>(d)];
    }
    return layout;
}

}  // namespace platform::coreml
