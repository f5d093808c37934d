#include "Platform/MLX/MLXArray.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"

#include <fmt/format.h>

#include <cstring>

namespace platform::mlx {

namespace {

void checkShape(const Shape& shape) {
    for (std::int64_t extent : shape) {
        if (extent < 0) {
            throw MLXError(MLXError::Kind::invalidArgument,
                           fmt::format("Array shape {} has a negative size", shapeText(shape)));
        }
    }
}

void checkValueCount(std::size_t count, const Shape& shape) {
    if (static_cast<std::int64_t>(count) != shapeSize(shape)) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("{} values do not fill an array of shape {}", count, shapeText(shape)));
    }
}

}  // namespace

MLXArray::MLXArray() : MLXArray(Storage::allocate(0), Shape{0}, Strides{1}, 0, Dtype::float32) {}

MLXArray::MLXArray(std::shared_ptr<Storage> storage, Shape shape, Strides strides, std::int64_t offset, Dtype dtype)
    : storage_(std::move(storage)), shape_(std::move(shape)), strides_(std::move(strides)), offset_(offset),
      dtype_(dtype) {}

MLXArray::MLXArray(float value) : MLXArray(std::vector<float>{value}, Shape{}) {}

MLXArray::MLXArray(std::vector<float> values, Shape shape) {
    checkShape(shape);
    checkValueCount(values.size(), shape);
    *this = fromBytes(values.data(), std::move(shape), Dtype::float32);
}

MLXArray::MLXArray(const std::vector<std::int32_t>& values, Shape shape) {
    checkShape(shape);
    checkValueCount(values.size(), shape);
    *this = fromBytes(values.data(), std::move(shape), Dtype::int32);
}

MLXArray::MLXArray(const std::vector<std::uint32_t>& values, Shape shape) {
    checkShape(shape);
    checkValueCount(values.size(), shape);
    *this = fromBytes(values.data(), std::move(shape), Dtype::uint32);
}

MLXArray::MLXArray(const std::vector<bool>& values, Shape shape) {
    checkShape(shape);
    checkValueCount(values.size(), shape);
    std::vector<std::uint8_t> bytes(values.begin(), values.end());
    *this = fromBytes(bytes.data(), std::move(shape), Dtype::boolean);
}

MLXArray MLXArray::scalar(double value, Dtype dtype) {
    MLXArray result = allocate({}, dtype);
    detail::visitDtype(dtype, [&](auto tag) {
        using T = decltype(tag);
        *result.mutableData<T>() = detail::fromDouble<T>(value);
    });
    return result;
}

MLXArray MLXArray::fromBytes(const void* bytes, Shape shape, Dtype dtype) {
    MLXArray result = allocate(std::move(shape), dtype);
    if (result.nbytes() > 0) std::memcpy(result.storage_->mutableData(), bytes, result.nbytes());
    return result;
}

MLXArray MLXArray::rowMajor(Shape shape, Dtype dtype, std::shared_ptr<Storage> (*make)(std::size_t)) {
    checkShape(shape);
    std::shared_ptr<Storage> storage = make(static_cast<std::size_t>(shapeSize(shape)) * mlx::itemSize(dtype));
    Strides strides = rowMajorStrides(shape);
    return MLXArray(std::move(storage), std::move(shape), std::move(strides), 0, dtype);
}

MLXArray MLXArray::allocate(Shape shape, Dtype dtype) { return rowMajor(std::move(shape), dtype, &Storage::allocate); }

MLXArray MLXArray::allocateZeroed(Shape shape, Dtype dtype) {
    return rowMajor(std::move(shape), dtype, &Storage::allocateZeroed);
}

MLXArray MLXArray::view(std::shared_ptr<Storage> storage, Shape shape, Strides strides, std::int64_t offset,
                        Dtype dtype) {
    return MLXArray(std::move(storage), std::move(shape), std::move(strides), offset, dtype);
}

std::int64_t MLXArray::dim(int axis) const { return shape_[normalizeAxis(axis, ndim(), "dim")]; }

bool MLXArray::isContiguous() const {
    std::int64_t expected = 1;
    for (std::size_t i = shape_.size(); i-- > 0;) {
        if (shape_[i] != 1 && strides_[i] != expected) return false;
        expected *= shape_[i];
    }
    return true;
}

const void* MLXArray::checkedData(std::size_t elementSize, bool typeMatches) const {
    if (elementSize != itemSize() || !typeMatches) {
        throw MLXError(MLXError::Kind::unsupportedType,
                       fmt::format("A {} array cannot be read as elements of {} bytes of another type",
                                   dtypeName(dtype_), elementSize));
    }
    if (!isContiguous()) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       "A strided view has no contiguous data; make it contiguous first");
    }
    return storage_->data() + static_cast<std::size_t>(offset_) * itemSize();
}

void* MLXArray::checkedMutableData(std::size_t elementSize, bool typeMatches) {
    const void* data = checkedData(elementSize, typeMatches);
    if (storage_->mutableData() == nullptr) {
        throw MLXError(MLXError::Kind::invalidArgument, "Arrays read from a weight file are read-only");
    }
    return const_cast<void*>(data);
}

template <class T>
std::vector<T> MLXArray::toVector() const {
    if constexpr (std::is_same_v<T, bool>) {
        std::vector<detail::Bool8> flags = detail::readVector<detail::Bool8>(*this);
        std::vector<bool> result(flags.size());
        for (std::size_t i = 0; i < flags.size(); ++i) result[i] = flags[i].value != 0;
        return result;
    } else {
        return detail::readVector<T>(*this);
    }
}

template <class T>
T MLXArray::item() const {
    if (size() != 1) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("item() needs a one-element array, not shape {}", shapeText(shape_)));
    }
    return toVector<T>().front();
}

template std::vector<float> MLXArray::toVector<float>() const;
template std::vector<std::int32_t> MLXArray::toVector<std::int32_t>() const;
template std::vector<std::uint32_t> MLXArray::toVector<std::uint32_t>() const;
template std::vector<std::uint8_t> MLXArray::toVector<std::uint8_t>() const;
template std::vector<bool> MLXArray::toVector<bool>() const;
template float MLXArray::item<float>() const;
template std::int32_t MLXArray::item<std::int32_t>() const;
template std::uint32_t MLXArray::item<std::uint32_t>() const;
template bool MLXArray::item<bool>() const;

MLXArray MLXArray::astype(Dtype dtype) const {
    if (dtype == dtype_) return *this;
    MLXArray result = allocate(shape_, dtype);
    detail::visitDtype(dtype, [&](auto tag) {
        using Out = decltype(tag);
        detail::readElements(*this, result.mutableData<Out>());
    });
    return result;
}

MLXArray MLXArray::contiguous() const {
    if (isContiguous()) return *this;
    MLXArray result = allocate(shape_, dtype_);
    detail::visitDtype(dtype_, [&](auto tag) {
        using T = decltype(tag);
        detail::readElements(*this, result.mutableData<T>());
    });
    return result;
}

}  // namespace platform::mlx
