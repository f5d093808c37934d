#include "Platform/CoreML/Ops/ListOps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/CoreML/MIL/ListValue.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

std::string elementShapeText(const ListValue& list) {
    if (!list.elementShape) return "not known yet";
    std::string dims;
    for (std::size_t i = 0; i < list.elementShape->size(); ++i) {
        if (i > 0) dims += ", ";
        dims += (*list.elementShape)[i] < 0 ? "?" : std::to_string((*list.elementShape)[i]);
    }
    return "[" + dims + "]";
}

bool isComplete(const std::optional<Shape>& shape) {
    return shape && std::none_of(shape->begin(), shape->end(), [](std::int64_t d) { return d < 0; });
}

// elem_shape: a tuple of sizes, texts standing for sizes left open; or a tensor of sizes.
std::optional<Shape> declaredElementShape(const OpArguments& arguments) {
    if (!arguments.has("elem_shape")) return std::nullopt;
    const std::vector<const Tensor*> values = arguments.tensors("elem_shape");
    if (values.size() == 1 && values.front()->rank() == 1 && !values.front()->isString()) return values.front()->toInts();
    Shape shape;
    for (const Tensor* value : values) {
        if (value->isString()) {
            shape.push_back(-1);
        } else if (value->count() == 1) {
            shape.push_back(value->intAt(0));
        } else {
            throw OpError("elem_shape must give one size per dimension");
        }
    }
    return shape;
}

std::vector<Tensor> makeList(const OpArguments& arguments) {
    const std::string dtype = arguments.text("dtype", "fp32");
    const auto type = parseElementType(dtype);
    if (!type || *type == ElementType::string) throw OpError(fmt::format("a list cannot hold elements of type '{}'", dtype));
    const std::int64_t length = arguments.integer("init_length", 1);
    if (length < 0) throw OpError(fmt::format("a list cannot start with {} elements", length));
    ListValue list;
    list.elementShape = declaredElementShape(arguments);
    list.dynamicLength = arguments.flag("dynamic_length", true);
    list.elements.resize(static_cast<std::size_t>(length));
    return single(makeListTensor(*type, std::move(list)));
}

const ListValue& listArgument(const OpArguments& arguments) { return *arguments.listTensor("ls").list; }

std::int64_t listIndex(const Tensor& index) {
    if (index.isFloat() || index.isString() || index.count() != 1) throw OpError("a list index must be one integer");
    return index.intAt(0);
}

// The element at `index`; one never written is zeros when the element shape is known.
Tensor elementAt(const Tensor& listTensor, std::int64_t index) {
    const ListValue& list = *listTensor.list;
    const std::int64_t length = static_cast<std::int64_t>(list.elements.size());
    if (index < 0 || index >= length) throw OpError(fmt::format("index {} is outside a list of {} elements", index, length));
    const TensorPtr& element = list.elements[static_cast<std::size_t>(index)];
    if (element) return *element;
    if (!isComplete(list.elementShape)) {
        throw OpError(fmt::format("element {} of the list was never written, and the list's element shape is {}", index,
                                  elementShapeText(list)));
    }
    return Tensor::make(listTensor.type, *list.elementShape);
}

// The list with `value` at `index`, grown to reach it if the list may grow.
void writeElement(ListValue& list, ElementType elementType, std::int64_t index, Tensor value) {
    const std::int64_t length = static_cast<std::int64_t>(list.elements.size());
    if (index < 0) throw OpError(fmt::format("index {} is outside the list", index));
    if (index >= length && !list.dynamicLength) {
        throw OpError(fmt::format("index {} is past the end of a list of fixed length {}", index, length));
    }
    if (value.isFloat() != isFloatType(elementType) || value.isString() || value.isList()) {
        throw OpError(fmt::format("a {} value cannot go into a list of {} elements", elementTypeName(value.type),
                                  elementTypeName(elementType)));
    }
    bool fits = !list.elementShape || list.elementShape->size() == value.shape.size();
    for (std::size_t d = 0; fits && list.elementShape && d < value.shape.size(); ++d) {
        fits = (*list.elementShape)[d] < 0 || (*list.elementShape)[d] == value.shape[d];
    }
    if (!fits) {
        throw OpError(fmt::format("an element of shape {} cannot go into a list of elements of shape {}", shapeText(value.shape),
                                  elementShapeText(list)));
    }
    list.elementShape = value.shape;
    value.type = elementType;
    if (index >= length) list.elements.resize(static_cast<std::size_t>(index + 1));
    list.elements[static_cast<std::size_t>(index)] = std::make_shared<const Tensor>(std::move(value));
}

std::vector<Tensor> listLength(const OpArguments& arguments) {
    return single(Tensor::scalarInt(static_cast<std::int32_t>(listArgument(arguments).elements.size())));
}

std::vector<Tensor> listWrite(const OpArguments& arguments) {
    const Tensor& listTensor = arguments.listTensor("ls");
    ListValue list = *listTensor.list;
    writeElement(list, listTensor.type, listIndex(arguments.tensor("index")), arguments.movableTensor("value"));
    return single(makeListTensor(listTensor.type, std::move(list)));
}

std::vector<Tensor> listRead(const OpArguments& arguments) {
    return single(elementAt(arguments.listTensor("ls"), listIndex(arguments.tensor("index"))));
}

const Tensor& indexList(const OpArguments& arguments) {
    const Tensor& indices = arguments.tensor("indices");
    if (indices.isFloat() || indices.isString() || indices.rank() > 1) throw OpError("indices must be a vector of integers");
    return indices;
}

// The elements at `indices`, stacked along a new first dimension.
std::vector<Tensor> listGather(const OpArguments& arguments) {
    const Tensor& listTensor = arguments.listTensor("ls");
    const Tensor& indices = indexList(arguments);
    std::vector<Tensor> picked;
    for (std::int64_t k = 0; k < indices.count(); ++k) picked.push_back(elementAt(listTensor, indices.intAt(k)));
    if (picked.empty() && !isComplete(listTensor.list->elementShape)) {
        throw OpError(fmt::format("nothing can be gathered from a list whose element shape is {}", elementShapeText(*listTensor.list)));
    }
    Shape shape = picked.empty() ? *listTensor.list->elementShape : picked.front().shape;
    const std::int64_t width = elementCount(shape);
    shape.insert(shape.begin(), indices.count());
    Tensor out = Tensor::makeUnfilled(listTensor.type, shape);
    for (std::size_t k = 0; k < picked.size(); ++k) {
        const std::size_t offset = k * static_cast<std::size_t>(width);
        if (out.isFloat()) {
            std::copy(picked[k].floats.begin(), picked[k].floats.end(), out.floats.begin() + static_cast<std::ptrdiff_t>(offset));
        } else {
            std::copy(picked[k].ints.begin(), picked[k].ints.end(), out.ints.begin() + static_cast<std::ptrdiff_t>(offset));
        }
    }
    return single(std::move(out));
}

// value[k] becomes the element at indices[k].
std::vector<Tensor> listScatter(const OpArguments& arguments) {
    const Tensor& listTensor = arguments.listTensor("ls");
    const Tensor& indices = indexList(arguments);
    const Tensor& value = arguments.tensor("value");
    if (value.rank() < 1 || value.shape.front() != indices.count()) {
        throw OpError(fmt::format("value of shape {} does not hold one element for each of the {} indices", shapeText(value.shape),
                                  indices.count()));
    }
    const Shape elementShape(value.shape.begin() + 1, value.shape.end());
    const std::int64_t width = elementCount(elementShape);
    ListValue list = *listTensor.list;
    for (std::int64_t k = 0; k < indices.count(); ++k) {
        Tensor element = Tensor::makeUnfilled(value.type, elementShape);
        const auto begin = static_cast<std::ptrdiff_t>(k * width);
        if (value.isFloat()) {
            std::copy(value.floats.begin() + begin, value.floats.begin() + begin + width, element.floats.begin());
        } else {
            std::copy(value.ints.begin() + begin, value.ints.begin() + begin + width, element.ints.begin());
        }
        writeElement(list, listTensor.type, indices.intAt(k), std::move(element));
    }
    return single(makeListTensor(listTensor.type, std::move(list)));
}

}  // namespace

void registerListOps(OpRegistry& registry) {
    registry.add("make_list", makeList);
    registry.add("list_length", listLength);
    registry.add("list_write", listWrite);
    registry.add("list_read", listRead);
    registry.add("list_gather", listGather);
    registry.add("list_scatter", listScatter);
}

}  // namespace platform::coreml
