#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace platform::coreml {

namespace {

constexpr std::size_t storageAlignment = 64;

void checkShape(const std::vector<std::int64_t>& shape) {
    for (std::int64_t dimension : shape) {
        if (dimension < 0) {
            throw CoreMLError(CoreMLError::Kind::invalidArray,
                              fmt::format("A multi-array cannot have a negative dimension ({}).", dimension));
        }
    }
}

std::int32_t saturatingInt32(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

std::int64_t product(const std::vector<std::int64_t>& shape) {
    std::int64_t total = 1;
    for (std::int64_t dimension : shape) total *= dimension;
    return total;
}

}  // namespace

std::size_t elementSize(MLMultiArrayDataType type) {
    switch (type) {
        case MLMultiArrayDataType::float16: return 2;
        case MLMultiArrayDataType::float64: return 8;
        case MLMultiArrayDataType::float32:
        case MLMultiArrayDataType::int32: return 4;
    }
    return 4;
}

const char* dataTypeName(MLMultiArrayDataType type) {
    switch (type) {
        case MLMultiArrayDataType::float16: return "Float16";
        case MLMultiArrayDataType::float32: return "Float32";
        case MLMultiArrayDataType::float64: return "Float64";
        case MLMultiArrayDataType::int32: return "Int32";
    }
    return "Unknown";
}

MLMultiArray::MLMultiArray(std::vector<std::int64_t> shape, MLMultiArrayDataType dataType)
    : shape_(std::move(shape)), dataType_(dataType) {
    checkShape(shape_);
    strides_ = denseStrides(shape_);
    std::size_t bytes = static_cast<std::size_t>(product(shape_)) * elementSize(dataType_);
    bytes = std::max(storageAlignment, (bytes + storageAlignment - 1) / storageAlignment * storageAlignment);
    void* memory = std::aligned_alloc(storageAlignment, bytes);
    if (memory == nullptr) {
        throw CoreMLError(CoreMLError::Kind::invalidArray,
                          fmt::format("Not enough memory for a multi-array of {} bytes.", bytes));
    }
    std::memset(memory, 0, bytes);
    storage_ = std::shared_ptr<void>(memory, std::free);
    data_ = memory;
}

MLMultiArray::MLMultiArray(std::vector<std::int64_t> shape, MLMultiArrayDataType dataType, double initialValue)
    : MLMultiArray(std::move(shape), dataType) {
    const std::int64_t total = count();
    for (std::int64_t i = 0; i < total; ++i) write(i, initialValue);
}

MLMultiArray::MLMultiArray(void* dataPointer, std::vector<std::int64_t> shape, MLMultiArrayDataType dataType,
                           std::vector<std::int64_t> strides, std::function<void(void*)> deallocator)
    : data_(dataPointer), shape_(std::move(shape)), strides_(std::move(strides)), dataType_(dataType) {
    checkShape(shape_);
    if (dataPointer == nullptr) {
        throw CoreMLError(CoreMLError::Kind::invalidArray, "A multi-array needs storage, but none was given.");
    }
    if (strides_.size() != shape_.size()) {
        throw CoreMLError(CoreMLError::Kind::invalidArray,
                          fmt::format("A multi-array of rank {} needs {} strides, but {} were given.",
                                      shape_.size(), shape_.size(), strides_.size()));
    }
    if (deallocator) {
        storage_ = std::shared_ptr<void>(dataPointer, std::move(deallocator));
    }
}

std::int64_t MLMultiArray::count() const { return product(shape_); }

bool MLMultiArray::isContiguous() const { return strides_ == denseStrides(shape_); }

std::vector<std::int64_t> MLMultiArray::denseStrides(const std::vector<std::int64_t>& shape) {
    std::vector<std::int64_t> strides(shape.size());
    std::int64_t running = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        strides[i] = running;
        running *= shape[i];
    }
    return strides;
}

std::int64_t MLMultiArray::offsetOf(std::int64_t linearIndex) const {
    if (linearIndex < 0 || linearIndex >= count()) {
        throw CoreMLError(CoreMLError::Kind::invalidArray,
                          fmt::format("Index {} is outside a multi-array of {} elements.", linearIndex, count()));
    }
    std::int64_t offset = 0;
    for (std::size_t i = shape_.size(); i-- > 0;) {
        offset += (linearIndex % shape_[i]) * strides_[i];
        linearIndex /= shape_[i];
    }
    return offset;
}

std::int64_t MLMultiArray::offsetOf(const std::vector<std::int64_t>& indices) const {
    if (indices.size() != shape_.size()) {
        throw CoreMLError(CoreMLError::Kind::invalidArray,
                          fmt::format("A multi-array of rank {} needs {} indices, but {} were given.",
                                      shape_.size(), shape_.size(), indices.size()));
    }
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= shape_[i]) {
            throw CoreMLError(CoreMLError::Kind::invalidArray,
                              fmt::format("Index {} is outside dimension {} of size {}.", indices[i], i, shape_[i]));
        }
        offset += indices[i] * strides_[i];
    }
    return offset;
}

double MLMultiArray::read(std::int64_t elementOffset) const {
    switch (dataType_) {
        case MLMultiArrayDataType::float16: return halfToFloat(static_cast<const std::uint16_t*>(data_)[elementOffset]);
        case MLMultiArrayDataType::float32: return static_cast<const float*>(data_)[elementOffset];
        case MLMultiArrayDataType::float64: return static_cast<const double*>(data_)[elementOffset];
        case MLMultiArrayDataType::int32: return static_cast<const std::int32_t*>(data_)[elementOffset];
    }
    return 0;
}

void MLMultiArray::write(std::int64_t elementOffset, double value) {
    switch (dataType_) {
        case MLMultiArrayDataType::float16:
            static_cast<std::uint16_t*>(data_)[elementOffset] = floatToHalf(static_cast<float>(value));
            break;
        case MLMultiArrayDataType::float32: static_cast<float*>(data_)[elementOffset] = static_cast<float>(value); break;
        case MLMultiArrayDataType::float64: static_cast<double*>(data_)[elementOffset] = value; break;
        case MLMultiArrayDataType::int32:
            static_cast<std::int32_t*>(data_)[elementOffset] = saturatingInt32(value);
            break;
    }
}

double MLMultiArray::value(std::int64_t linearIndex) const { return read(offsetOf(linearIndex)); }
double MLMultiArray::value(const std::vector<std::int64_t>& indices) const { return read(offsetOf(indices)); }
void MLMultiArray::setValue(std::int64_t linearIndex, double value) { write(offsetOf(linearIndex), value); }
void MLMultiArray::setValue(const std::vector<std::int64_t>& indices, double value) {
    write(offsetOf(indices), value);
}

}  // namespace platform::coreml
