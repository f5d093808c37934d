#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidewater {

// "[1, 1024]", as the decoder's error texts write a shape.
inline std::string shapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

}  // namespace tidewater
