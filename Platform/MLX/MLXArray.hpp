#pragma once

#include "Platform/MLX/DType.hpp"
#include "Platform/MLX/Shape.hpp"
#include "Platform/MLX/Storage.hpp"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform::mlx {

// An n-dimensional array: a shape, an element type and a strided window into
// shared storage. Reshape (of contiguous arrays), transpose, broadcast and
// slicing make views that share the storage; every other operation makes a
// new row-major array at once (evaluation is eager, so `eval` has nothing to do).
// Arrays are values: no operation changes an array it is given.
class MLXArray {
public:
    // An empty float32 array of shape [0].
    MLXArray();
    // A 0-dimensional float32 array.
    MLXArray(float value);  // NOLINT: implicit, so `x * 0.5f` reads naturally
    MLXArray(std::vector<float> values, Shape shape);
    MLXArray(const std::vector<std::int32_t>& values, Shape shape);
    MLXArray(const std::vector<std::uint32_t>& values, Shape shape);
    MLXArray(const std::vector<bool>& values, Shape shape);

    // A 0-dimensional array holding `value` converted to `dtype`.
    static MLXArray scalar(double value, Dtype dtype);
    // A copy of `bytes` (row-major, `dtype` elements) in a buffer of our own.
    static MLXArray fromBytes(const void* bytes, Shape shape, Dtype dtype);
    // Uninitialised row-major storage for an operation's result.
    static MLXArray allocate(Shape shape, Dtype dtype);
    // Row-major storage holding zeros (Storage::allocateZeroed).
    static MLXArray allocateZeroed(Shape shape, Dtype dtype);
    // A window into existing storage; offset and strides count elements.
    static MLXArray view(std::shared_ptr<Storage> storage, Shape shape, Strides strides, std::int64_t offset,
                         Dtype dtype);

    const Shape& shape() const { return shape_; }
    int ndim() const { return static_cast<int>(shape_.size()); }
    // The size of one axis; negative axes count from the end.
    std::int64_t dim(int axis) const;
    std::int64_t size() const { return shapeSize(shape_); }
    Dtype dtype() const { return dtype_; }
    std::size_t itemSize() const { return mlx::itemSize(dtype_); }
    std::size_t nbytes() const { return static_cast<std::size_t>(size()) * itemSize(); }

    const Strides& strides() const { return strides_; }
    std::int64_t offset() const { return offset_; }
    const std::shared_ptr<Storage>& storage() const { return storage_; }
    bool isContiguous() const;

    // The first element of a contiguous array, read as T: float for float32,
    // std::int32_t, std::uint32_t, std::int8_t, std::uint8_t (also for bool)
    // and std::uint16_t for the raw bits of float16 and bfloat16. Throws for
    // another T and for strided views (call contiguous() first).
    template <class T>
    const T* data() const {
        return static_cast<const T*>(checkedData(sizeof(T), isElementTypeOf<T>(dtype_)));
    }
    // Writable elements of an array made by allocate(), before it is shared.
    template <class T>
    T* mutableData() {
        return static_cast<T*>(checkedMutableData(sizeof(T), isElementTypeOf<T>(dtype_)));
    }

    // All elements in row-major order, converted to T (float, std::int32_t,
    // std::uint32_t, std::uint8_t, bool).
    template <class T>
    std::vector<T> toVector() const;
    // The single element of a one-element array, converted to T.
    template <class T>
    T item() const;

    MLXArray astype(Dtype dtype) const;
    // This array when it is already row-major, else a row-major copy.
    MLXArray contiguous() const;

private:
    // Whether T may stand for elements of `dtype` (the array layer's own
    // element structs pass on size alone).
    template <class T>
    static bool isElementTypeOf(Dtype dtype) {
        if constexpr (std::is_same_v<T, float>) return dtype == Dtype::float32;
        if constexpr (std::is_same_v<T, std::int32_t>) return dtype == Dtype::int32;
        if constexpr (std::is_same_v<T, std::uint32_t>) return dtype == Dtype::uint32;
        if constexpr (std::is_same_v<T, std::int8_t>) return dtype == Dtype::int8;
        if constexpr (std::is_same_v<T, std::uint8_t>) return dtype == Dtype::uint8 || dtype == Dtype::boolean;
        if constexpr (std::is_same_v<T, std::uint16_t>) return dtype == Dtype::float16 || dtype == Dtype::bfloat16;
        return std::is_class_v<T>;
    }

    MLXArray(std::shared_ptr<Storage> storage, Shape shape, Strides strides, std::int64_t offset, Dtype dtype);
    // Row-major storage from `make`, given the byte size of `shape`.
    static MLXArray rowMajor(Shape shape, Dtype dtype, std::shared_ptr<Storage> (*make)(std::size_t));
    const void* checkedData(std::size_t elementSize, bool typeMatches) const;
    void* checkedMutableData(std::size_t elementSize, bool typeMatches);

    std::shared_ptr<Storage> storage_;
    Shape shape_;
    Strides strides_;
    std::int64_t offset_ = 0;
    Dtype dtype_ = Dtype::float32;
};

// Evaluation is eager; these exist so that calling code reads as the design does.
inline void eval(const MLXArray&) {}
inline void eval(const std::vector<MLXArray>&) {}
inline void asyncEval(const std::vector<MLXArray>&) {}

}  // namespace platform::mlx
