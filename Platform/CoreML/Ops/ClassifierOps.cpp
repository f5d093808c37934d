#include "Platform/CoreML/Ops/ClassifierOps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/CoreML/MIL/ListValue.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

// The labels as scalars: a constant list of texts or numbers, a tuple of
// them, or a tensor of numbers.
std::vector<TensorPtr> classLabels(const OpArguments& arguments) {
    if (arguments.isList("classes")) return arguments.listTensor("classes").list->elements;
    std::vector<TensorPtr> labels;
    const std::vector<const Tensor*> values = arguments.tensors("classes");
    if (values.size() == 1 && !values.front()->isString() && values.front()->rank() == 1) {
        for (std::int64_t label : values.front()->toInts()) {
            Tensor number = Tensor::makeInt(ElementType::int64, {});
            number.ints[0] = static_cast<std::int32_t>(label);
            labels.push_back(std::make_shared<const Tensor>(std::move(number)));
        }
        return labels;
    }
    for (const Tensor* value : values) labels.push_back(std::make_shared<const Tensor>(*value));
    return labels;
}

// The label of the highest probability (the first of equal ones), and the
// probability of every label.
std::vector<Tensor> classify(const OpArguments& arguments) {
    const Tensor& probabilities = arguments.tensor("probabilities");
    if (!probabilities.isFloat()) throw OpError("probabilities must be floating-point values");
    const std::vector<TensorPtr> labels = classLabels(arguments);
    if (static_cast<std::int64_t>(labels.size()) != probabilities.count() || labels.empty()) {
        throw OpError(fmt::format("there are {} probabilities for {} classes", probabilities.count(), labels.size()));
    }
    for (const TensorPtr& label : labels) {
        if (!label || label->isFloat() || label->isList() || (!label->isString() && label->count() != 1)) {
            throw OpError("the classes must be texts or whole numbers");
        }
    }
    const auto best = std::max_element(probabilities.floats.begin(), probabilities.floats.end());
    Tensor label = *labels[static_cast<std::size_t>(best - probabilities.floats.begin())];
    Tensor byClass;
    byClass.type = ElementType::fp64;
    byClass.shape = {probabilities.count()};
    byClass.floats = probabilities.floats;
    ListValue keys;
    keys.elementShape = Shape{};
    keys.dynamicLength = false;
    keys.elements = labels;
    byClass.list = std::make_shared<const ListValue>(std::move(keys));
    std::vector<Tensor> results;
    results.push_back(std::move(label));
    results.push_back(std::move(byClass));
    return results;
}

}  // namespace

void registerClassifierOps(OpRegistry& registry) { registry.add("classify", classify); }

}  // namespace platform::coreml
