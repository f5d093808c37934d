#include "Platform/CoreML/MIL/Tensor.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/CoreML/Float16.hpp"

namespace platform::coreml {

std::int64_t elementCount(const Shape& shape) {
    std::int64_t total = 1;
    for (std::int64_t dimension : shape) total *= dimension;
    return total;
}

std::string shapeText(const Shape& shape) { return fmt::format("[{}]", fmt::join(shape, ", ")); }

Tensor Tensor::makeFloat(ElementType type, Shape shape) {
    Tensor tensor;
    tensor.type = type;
    tensor.shape = std::move(shape);
    tensor.floats.assign(static_cast<std::size_t>(tensor.count()), 0.0f);
    return tensor;
}

Tensor Tensor::makeInt(ElementType type, Shape shape) {
    Tensor tensor;
    tensor.type = type;
    tensor.shape = std::move(shape);
    tensor.ints.assign(static_cast<std::size_t>(tensor.count()), 0);
    return tensor;
}

Tensor Tensor::make(ElementType type, Shape shape) {
    return isFloatType(type) ? makeFloat(type, std::move(shape)) : makeInt(type, std::move(shape));
}

Tensor Tensor::makeUnfilled(ElementType type, Shape shape) {
    Tensor tensor;
    tensor.type = type;
    tensor.shape = std::move(shape);
    const auto count = static_cast<std::size_t>(tensor.count());
    if (isFloatType(type)) {
        tensor.floats = FloatStorage(count);
    } else {
        tensor.ints = IntStorage(count);
    }
    return tensor;
}

Tensor Tensor::scalarInt(std::int32_t value) {
    Tensor tensor = makeInt(ElementType::int32, {});
    tensor.ints[0] = value;
    return tensor;
}

Tensor Tensor::fromInts(const std::vector<std::int64_t>& values) {
    Tensor tensor = makeInt(ElementType::int32, {static_cast<std::int64_t>(values.size())});
    for (std::size_t i = 0; i < values.size(); ++i) tensor.ints[i] = static_cast<std::int32_t>(values[i]);
    return tensor;
}

Tensor Tensor::makeString(std::string value) {
    Tensor tensor;
    tensor.type = ElementType::string;
    tensor.text = std::move(value);
    return tensor;
}

Tensor Tensor::makeHalves(ElementType type, Shape shape) {
    Tensor tensor;
    tensor.type = type;
    tensor.shape = std::move(shape);
    tensor.halves.assign(static_cast<std::size_t>(tensor.count()), 0);
    return tensor;
}

float Tensor::floatAt(std::int64_t index) const {
    if (isHalves()) return halfToFloat(halves[static_cast<std::size_t>(index)]);
    return isFloat() ? floats[static_cast<std::size_t>(index)] : static_cast<float>(ints[static_cast<std::size_t>(index)]);
}

std::int64_t Tensor::intAt(std::int64_t index) const {
    if (!isFloat()) return ints[static_cast<std::size_t>(index)];
    const float value = floatAt(index);
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int64_t>(std::clamp(value, -4.0e18f, 4.0e18f));
}

void Tensor::ownStorage() {
    floats.ownElements();
    ints.ownElements();
    halves.ownElements();
}

std::vector<float> Tensor::toFloats() const {
    if (isHalves()) {
        std::vector<float> values(halves.size());
        halfToFloat(halves.data(), values.data(), values.size());
        return values;
    }
    if (isFloat()) return std::vector<float>(floats.begin(), floats.end());
    return std::vector<float>(ints.begin(), ints.end());
}

std::vector<std::int64_t> Tensor::toInts() const {
    std::vector<std::int64_t> values(static_cast<std::size_t>(count()));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = intAt(static_cast<std::int64_t>(i));
    return values;
}

}  // namespace platform::coreml
