#include "Platform/CoreML/MIL/ListValue.hpp"

#include <memory>

namespace platform::coreml {

Tensor makeListTensor(ElementType elementType, ListValue list) {
    Tensor tensor;
    tensor.type = elementType;
    // No values of its own: code that walks a tensor's elements finds none.
    tensor.shape = {0};
    tensor.list = std::make_shared<const ListValue>(std::move(list));
    return tensor;
}

}  // namespace platform::coreml
