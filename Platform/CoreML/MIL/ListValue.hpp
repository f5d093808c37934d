#pragma once

#include <optional>
#include <vector>

#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// The elements of a list, which while_loop bodies grow and read. Elements
// are shared and never changed: writing one makes a new list that shares the
// others. All elements have one shape, which the program may leave to the
// first element written.
struct ListValue {
    std::optional<Shape> elementShape;  // none until known; -1 for a dimension still open
    bool dynamicLength = true;          // whether writing past the end grows the list
    std::vector<TensorPtr> elements;    // null where nothing was written yet
};

// A value holding `list`, whose elements are of `elementType`.
Tensor makeListTensor(ElementType elementType, ListValue list);

}  // namespace platform::coreml
