#include "Platform/CoreML/Ops/OpArguments.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace platform::coreml {

const Tensor& OpArguments::resolve(const Binding& binding) const {
    if (binding.constant) return *binding.constant;
    const TensorPtr& value = slots_.at(static_cast<std::size_t>(binding.slot));
    if (!value) throw OpError("an argument was used after it was released");
    return *value;
}

bool OpArguments::has(const std::string& name) const { return arguments_.contains(name); }

const Tensor* OpArguments::optionalTensor(const std::string& name) const {
    const auto found = arguments_.find(name);
    if (found == arguments_.end()) return nullptr;
    if (found->second.values.size() != 1) throw OpError(fmt::format("argument '{}' must be a single value", name));
    const Tensor& value = resolve(found->second.values.front());
    if (value.isList()) throw OpError(fmt::format("argument '{}' is a list where a tensor is needed", name));
    return &value;
}

bool OpArguments::isList(const std::string& name) const {
    const auto found = arguments_.find(name);
    return found != arguments_.end() && found->second.values.size() == 1 && resolve(found->second.values.front()).isList();
}

const Tensor& OpArguments::listTensor(const std::string& name) const {
    const auto found = arguments_.find(name);
    if (found == arguments_.end()) throw OpError(fmt::format("the required argument '{}' is missing", name));
    if (!isList(name)) throw OpError(fmt::format("argument '{}' must be a list", name));
    return resolve(found->second.values.front());
}

const Tensor& OpArguments::tensor(const std::string& name) const {
    const Tensor* value = optionalTensor(name);
    if (value == nullptr) throw OpError(fmt::format("the required argument '{}' is missing", name));
    return *value;
}

std::vector<const Tensor*> OpArguments::tensors(const std::string& name) const {
    const auto found = arguments_.find(name);
    if (found == arguments_.end()) throw OpError(fmt::format("the required argument '{}' is missing", name));
    std::vector<const Tensor*> values;
    for (const Binding& binding : found->second.values) {
        values.push_back(&resolve(binding));
        if (values.back()->isList()) throw OpError(fmt::format("argument '{}' holds a list where tensors are needed", name));
    }
    return values;
}

std::int64_t OpArguments::integer(const std::string& name) const {
    const Tensor& value = tensor(name);
    if (value.count() != 1 || value.isString()) throw OpError(fmt::format("argument '{}' must be one number", name));
    return value.intAt(0);
}

std::int64_t OpArguments::integer(const std::string& name, std::int64_t fallback) const {
    return has(name) ? integer(name) : fallback;
}

std::vector<std::int64_t> OpArguments::integers(const std::string& name) const {
    const Tensor& value = tensor(name);
    if (value.isString()) throw OpError(fmt::format("argument '{}' must hold numbers", name));
    return value.toInts();
}

std::vector<std::int64_t> OpArguments::integers(const std::string& name, std::vector<std::int64_t> fallback) const {
    return has(name) ? integers(name) : fallback;
}

float OpArguments::number(const std::string& name, float fallback) const {
    if (!has(name)) return fallback;
    const Tensor& value = tensor(name);
    if (value.count() != 1 || value.isString()) throw OpError(fmt::format("argument '{}' must be one number", name));
    return value.floatAt(0);
}

bool OpArguments::flag(const std::string& name, bool fallback) const {
    if (!has(name)) return fallback;
    return integer(name) != 0;
}

std::string OpArguments::text(const std::string& name, const std::string& fallback) const {
    if (!has(name)) return fallback;
    const Tensor& value = tensor(name);
    if (!value.isString()) throw OpError(fmt::format("argument '{}' must be text", name));
    return value.text;
}

Tensor& OpArguments::floatOutput(Tensor& fresh, const std::string& name, ElementType type, const Shape& shape) const {
    const auto found = arguments_.find(name);
    if (reusable_ != nullptr && found != arguments_.end() && found->second.values.size() == 1) {
        const int slot = found->second.values.front().slot;
        const bool last = slot >= 0 && std::find(reusable_->begin(), reusable_->end(), slot) != reusable_->end();
        const TensorPtr& value = last ? slots_[static_cast<std::size_t>(slot)] : TensorPtr();
        if (value && value.use_count() == 1 && value->floats.isUnique() && value->isFloat() && !value->isHalves() &&
            value->shape == shape) {
            // Slots hold tensors made mutable and shared as const only.
            Tensor& target = const_cast<Tensor&>(*value);
            target.type = type;
            return target;
        }
    }
    fresh = Tensor::makeUnfilled(type, shape);
    return fresh;
}

Tensor OpArguments::movableTensor(const std::string& name) const {
    const auto found = arguments_.find(name);
    if (reusable_ != nullptr && found != arguments_.end() && found->second.values.size() == 1) {
        const int slot = found->second.values.front().slot;
        const bool last = slot >= 0 && std::find(reusable_->begin(), reusable_->end(), slot) != reusable_->end();
        const TensorPtr& value = last ? slots_[static_cast<std::size_t>(slot)] : TensorPtr();
        // Slots hold tensors made mutable and shared as const only.
        if (value && value.use_count() == 1) return std::move(const_cast<Tensor&>(*value));
    }
    return tensor(name);
}

int normalizeAxis(std::int64_t axis, int rank) {
    const std::int64_t normalized = axis < 0 ? axis + rank : axis;
    if (normalized < 0 || normalized >= std::max(rank, 1)) {
        throw OpError(fmt::format("axis {} is outside a tensor of rank {}", axis, rank));
    }
    return static_cast<int>(normalized);
}

}  // namespace platform::coreml
