#pragma once

#include <vector>

#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// Runs `body(inputValues, outputValues)` on whichever storage the tensors use,
// so data-moving operations are written once for floats and integers.
template <typename Body>
void withStorage(const Tensor& input, Tensor& output, Body body) {
    if (input.isFloat()) {
        body(input.floats, output.floats);
    } else {
        body(input.ints, output.ints);
    }
}

// An empty tensor of the same kind as `like`, with `shape`.
inline Tensor makeLike(const Tensor& like, Shape shape) { return Tensor::make(like.type, std::move(shape)); }

// Calls body(linearIndex, coordinates) for every element of `shape`, in row-major order.
template <typename Body>
void forEachCoordinate(const Shape& shape, Body body) {
    const std::int64_t total = elementCount(shape);
    std::vector<std::int64_t> coordinate(shape.size(), 0);
    for (std::int64_t i = 0; i < total; ++i) {
        body(i, coordinate);
        for (std::size_t d = shape.size(); d-- > 0;) {
            if (++coordinate[d] < shape[d]) break;
            coordinate[d] = 0;
        }
    }
}

}  // namespace platform::coreml
