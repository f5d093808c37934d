#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreML/MIL/ElementType.hpp"
#include "Platform/CoreML/MIL/TensorStorage.hpp"

namespace platform::coreml {

using Shape = std::vector<std::int64_t>;
using FloatStorage = TensorStorage<float>;
using IntStorage = TensorStorage<std::int32_t>;
using HalfStorage = TensorStorage<std::uint16_t>;  // IEEE half-precision bits

struct ListValue;

std::int64_t elementCount(const Shape& shape);
std::string shapeText(const Shape& shape);

// A value while a program runs: dense, row-major. Floating types live in
// `floats`, integer and boolean types in `ints`, a text constant in `text`.
// Copies share their elements until one of them is written (TensorStorage).
// An fp16 matrix that only linear layers and gather read stays in the mapped
// weight file instead, an fp16 state kept in half precision (a decoder's
// cache, see HalfPrecisionCaches) in memory of its own, and an fp16 cache
// input read in half precision in the caller's array: `halves` holds their
// elements and `floats` is empty. A list value
// (make_list and the list operations) has `list` and no values of its own;
// classify's dictionary has its keys in `list` and its values in `floats`.
struct Tensor {
    ElementType type = ElementType::fp32;
    Shape shape;
    FloatStorage floats;
    IntStorage ints;
    std::string text;
    HalfStorage halves;
    std::shared_ptr<const ListValue> list;

    static Tensor makeFloat(ElementType type, Shape shape);
    static Tensor makeInt(ElementType type, Shape shape);
    // A tensor of `type` and `shape` in the storage that type uses, zeroed.
    static Tensor make(ElementType type, Shape shape);
    // The same with its values unset, for a kernel that writes every one.
    static Tensor makeUnfilled(ElementType type, Shape shape);
    static Tensor scalarInt(std::int32_t value);
    static Tensor fromInts(const std::vector<std::int64_t>& values);
    static Tensor makeString(std::string value);
    // A zeroed tensor of `type` kept in half precision.
    static Tensor makeHalves(ElementType type, Shape shape);

    bool isFloat() const { return isFloatType(type); }
    bool isString() const { return type == ElementType::string; }
    bool isList() const { return list != nullptr; }
    bool isHalves() const { return !halves.empty(); }
    std::int64_t count() const { return elementCount(shape); }
    int rank() const { return static_cast<int>(shape.size()); }

    float floatAt(std::int64_t index) const;
    std::int64_t intAt(std::int64_t index) const;
    // Elements read in place from memory that something else owns.
    bool isBorrowed() const { return floats.isBorrowed() || ints.isBorrowed() || halves.isBorrowed(); }
    // Borrowed elements copied into memory of the tensor's own.
    void ownStorage();
    // The whole tensor as numbers, whatever its storage.
    std::vector<float> toFloats() const;
    std::vector<std::int64_t> toInts() const;
};

using TensorPtr = std::shared_ptr<const Tensor>;

}  // namespace platform::coreml
