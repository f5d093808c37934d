#include "Platform/CoreML/ArrayConversion.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace platform::coreml {

namespace {

// Calls visit(logicalIndex, elementOffset) for every element in row-major order.
template <typename Visit>
void forEachOffset(const MLMultiArray& array, Visit visit) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    const std::int64_t total = array.count();
    std::vector<std::int64_t> index(shape.size(), 0);
    std::int64_t offset = 0;
    for (std::int64_t i = 0; i < total; ++i) {
        visit(i, offset);
        for (std::size_t d = shape.size(); d-- > 0;) {
            if (++index[d] < shape[d]) {
                offset += strides[d];
                break;
            }
            offset -= (shape[d] - 1) * strides[d];
            index[d] = 0;
        }
    }
}

std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

MLMultiArrayDataType arrayTypeFor(ElementType type) {
    switch (type) {
        case ElementType::fp16: return MLMultiArrayDataType::float16;
        case ElementType::fp64: return MLMultiArrayDataType::float64;
        case ElementType::fp32:
        case ElementType::bf16: return MLMultiArrayDataType::float32;
        default: return MLMultiArrayDataType::int32;
    }
}

Tensor tensorFromArray(const MLMultiArray& array, ElementType type) {
    // Every path below writes every element.
    Tensor tensor = Tensor::makeUnfilled(type, array.shape());
    // An empty tensor has no storage to copy into.
    if (tensor.count() == 0) return tensor;
    const void* data = array.dataPointer();
    const bool dense = array.isContiguous();
    if (tensor.isFloat()) {
        float* out = tensor.floats.data();
        switch (array.dataType()) {
            case MLMultiArrayDataType::float32:
                if (dense) {
                    std::memcpy(out, data, tensor.floats.size() * sizeof(float));
                } else {
                    forEachOffset(array, [&](std::int64_t i, std::int64_t at) { out[i] = static_cast<const float*>(data)[at]; });
                }
                break;
            case MLMultiArrayDataType::float16:
                if (dense) {
                    // A decoder's caches are converted on every step: over the pool.
                    const auto* halves = static_cast<const std::uint16_t*>(data);
                    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(tensor.count()), 1 << 16,
                                                                  [&](std::size_t first, std::size_t last) {
                                                                      accelerate::halfToFloat(halves + first, out + first,
                                                                                              static_cast<std::int64_t>(last - first));
                                                                  });
                } else {
                    forEachOffset(array, [&](std::int64_t i, std::int64_t at) {
                        out[i] = halfToFloat(static_cast<const std::uint16_t*>(data)[at]);
                    });
                }
                break;
            case MLMultiArrayDataType::float64:
                forEachOffset(array, [&](std::int64_t i, std::int64_t at) {
                    out[i] = static_cast<float>(static_cast<const double*>(data)[at]);
                });
                break;
            case MLMultiArrayDataType::int32:
                forEachOffset(array, [&](std::int64_t i, std::int64_t at) {
                    out[i] = static_cast<float>(static_cast<const std::int32_t*>(data)[at]);
                });
                break;
        }
        if (type == ElementType::fp16 && array.dataType() != MLMultiArrayDataType::float16) {
            for (float& value : tensor.floats) value = roundToHalf(value);
        }
    } else {
        std::int32_t* out = tensor.ints.data();
        forEachOffset(array, [&](std::int64_t i, std::int64_t at) {
            switch (array.dataType()) {
                case MLMultiArrayDataType::int32: out[i] = static_cast<const std::int32_t*>(data)[at]; break;
                case MLMultiArrayDataType::float32: out[i] = saturate(static_cast<const float*>(data)[at]); break;
                case MLMultiArrayDataType::float64: out[i] = saturate(static_cast<const double*>(data)[at]); break;
                case MLMultiArrayDataType::float16:
                    out[i] = saturate(halfToFloat(static_cast<const std::uint16_t*>(data)[at]));
                    break;
            }
        });
        if (type == ElementType::boolean) {
            for (std::int32_t& value : tensor.ints) value = value != 0;
        }
    }
    return tensor;
}

bool storedAsTensor(const MLMultiArray& array, ElementType type) {
    const bool floats = isFloatType(type) && type != ElementType::fp16 && array.dataType() == MLMultiArrayDataType::float32;
    const bool ints = !isFloatType(type) && type != ElementType::boolean && type != ElementType::string &&
                      array.dataType() == MLMultiArrayDataType::int32;
    return array.isContiguous() && (floats || ints);
}

Tensor tensorViewingArray(const MLMultiArray& array, ElementType type) {
    if (array.count() == 0 || !storedAsTensor(array, type)) return tensorFromArray(array, type);
    // The copy of the array shares its storage and keeps it alive.
    const auto owner = std::make_shared<const MLMultiArray>(array);
    const auto count = static_cast<std::size_t>(array.count());
    Tensor tensor;
    tensor.type = type;
    tensor.shape = array.shape();
    if (isFloatType(type)) {
        tensor.floats = FloatStorage::borrowing(owner, static_cast<const float*>(array.dataPointer()), count);
    } else {
        tensor.ints = IntStorage::borrowing(owner, static_cast<const std::int32_t*>(array.dataPointer()), count);
    }
    return tensor;
}

Tensor halvesViewingArray(const MLMultiArray& array) {
    if (array.count() == 0 || !array.isContiguous() || array.dataType() != MLMultiArrayDataType::float16) {
        return tensorViewingArray(array, ElementType::fp16);
    }
    const auto owner = std::make_shared<const MLMultiArray>(array);
    Tensor tensor;
    tensor.type = ElementType::fp16;
    tensor.shape = array.shape();
    tensor.halves = HalfStorage::borrowing(owner, static_cast<const std::uint16_t*>(array.dataPointer()),
                                           static_cast<std::size_t>(array.count()));
    return tensor;
}

void copyTensorToArray(const Tensor& tensor, MLMultiArray& array) {
    if (tensor.count() == 0) return;
    void* data = array.dataPointer();
    const bool dense = array.isContiguous();
    switch (array.dataType()) {
        case MLMultiArrayDataType::float32:
            if (dense && tensor.isFloat()) {
                std::memcpy(data, tensor.floats.data(), tensor.floats.size() * sizeof(float));
            } else {
                forEachOffset(array, [&](std::int64_t i, std::int64_t at) { static_cast<float*>(data)[at] = tensor.floatAt(i); });
            }
            break;
        case MLMultiArrayDataType::float16:
            if (dense && tensor.isFloat()) {
                // A decoder's logits, every step: over the pool.
                auto* halves = static_cast<std::uint16_t*>(data);
                const float* values = tensor.floats.data();
                concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(tensor.count()), 1 << 14,
                                                              [&](std::size_t first, std::size_t last) {
                                                                  floatToHalf(values + first, halves + first, last - first);
                                                              });
            } else {
                forEachOffset(array, [&](std::int64_t i, std::int64_t at) {
                    static_cast<std::uint16_t*>(data)[at] = floatToHalf(tensor.floatAt(i));
                });
            }
            break;
        case MLMultiArrayDataType::float64:
            // Integers go straight to double, which holds every 32-bit value.
            forEachOffset(array, [&](std::int64_t i, std::int64_t at) {
                static_cast<double*>(data)[at] = tensor.isFloat() ? static_cast<double>(tensor.floatAt(i))
                                                                  : static_cast<double>(tensor.ints[static_cast<std::size_t>(i)]);
            });
            break;
        case MLMultiArrayDataType::int32:
            forEachOffset(array, [&](std::int64_t i, std::int64_t at) {
                static_cast<std::int32_t*>(data)[at] = tensor.isFloat() ? saturate(tensor.floatAt(i)) : tensor.ints[static_cast<std::size_t>(i)];
            });
            break;
    }
}

}  // namespace platform::coreml
