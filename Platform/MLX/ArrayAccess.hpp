#pragma once

// Internal to the array layer: reading any array, strided or not, as a
// row-major run of one C++ type.

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/MLX/ElementTypes.hpp"
#include "Platform/MLX/MLXArray.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace platform::mlx::detail {

// Work below this many elements stays on the calling thread.
constexpr std::int64_t kParallelThreshold = 1 << 16;

template <class In, class Out>
void readRows(const In* base, const Shape& shape, const Strides& strides, Out* out, std::int64_t rowBegin,
              std::int64_t rowEnd) {
    const int ndim = static_cast<int>(shape.size());
    const std::int64_t inner = ndim == 0 ? 1 : shape[ndim - 1];
    const std::int64_t innerStride = ndim == 0 ? 0 : strides[ndim - 1];
    for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
        std::int64_t offset = 0;
        std::int64_t rest = row;
        for (int axis = ndim - 2; axis >= 0; --axis) {
            offset += (rest % shape[axis]) * strides[axis];
            rest /= shape[axis];
        }
        const In* source = base + offset;
        Out* target = out + row * inner;
        // Rows of adjacent elements between float32 and float16 (a half
        // cache's keys and values) take the vector conversions.
        if constexpr (std::is_same_v<In, float> && std::is_same_v<Out, Half>) {
            if (innerStride == 1 && accelerate::floatToHalf(source, reinterpret_cast<std::uint16_t*>(target), inner)) {
                continue;
            }
        }
        if constexpr (std::is_same_v<In, Half> && std::is_same_v<Out, float>) {
            if (innerStride == 1) {
                accelerate::halfToFloat(reinterpret_cast<const std::uint16_t*>(source), target, inner);
                continue;
            }
        }
        for (std::int64_t i = 0; i < inner; ++i) target[i] = convertValue<Out>(source[i * innerStride]);
    }
}

// Writes every element of `a` to out[0 .. a.size()), converted to Out.
template <class Out>
void readElements(const MLXArray& a, Out* out) {
    if (a.size() == 0) return;
    visitDtype(a.dtype(), [&](auto tag) {
        using In = decltype(tag);
        const In* base = reinterpret_cast<const In*>(a.storage()->data()) + a.offset();
        if constexpr (std::is_same_v<In, Out>) {
            if (a.isContiguous()) {
                std::memcpy(static_cast<void*>(out), base, sizeof(Out) * static_cast<std::size_t>(a.size()));
                return;
            }
        }
        const std::int64_t inner = a.ndim() == 0 ? 1 : a.shape().back();
        const std::int64_t rows = inner == 0 ? 0 : a.size() / inner;
        if (a.size() < kParallelThreshold) {
            readRows(base, a.shape(), a.strides(), out, 0, rows);
            return;
        }
        const std::size_t grain = static_cast<std::size_t>(std::max<std::int64_t>(1, kParallelThreshold / inner));
        concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(rows), grain,
                                                      [&](std::size_t begin, std::size_t end) {
                                                          readRows(base, a.shape(), a.strides(), out,
                                                                   static_cast<std::int64_t>(begin),
                                                                   static_cast<std::int64_t>(end));
                                                      });
    });
}

template <class Out>
std::vector<Out> readVector(const MLXArray& a) {
    std::vector<Out> values(static_cast<std::size_t>(a.size()));
    readElements(a, values.data());
    return values;
}

// Row-major float32 elements of an array, without a copy when it already is one.
class FloatBuffer {
public:
    explicit FloatBuffer(const MLXArray& a) {
        if (a.dtype() == Dtype::float32 && a.isContiguous()) {
            keep_ = a;
            data_ = a.data<float>();
        } else {
            owned_ = readVector<float>(a);
            data_ = owned_.data();
        }
    }
    // data_ points into owned_ or keep_: a copy would point into the original.
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    FloatBuffer(FloatBuffer&&) = default;

    const float* data() const { return data_; }

private:
    MLXArray keep_;
    std::vector<float> owned_;
    const float* data_ = nullptr;
};

// A new float32 array of `shape`, filled by fill(float* out), then converted to `dtype`.
template <class Fill>
MLXArray makeFloatArray(const Shape& shape, Dtype dtype, Fill&& fill) {
    MLXArray result = MLXArray::allocate(shape, Dtype::float32);
    fill(result.mutableData<float>());
    return dtype == Dtype::float32 ? result : result.astype(dtype);
}


// Runs body(begin, end) over [0, count), on the pool when the work is large.
template <class Body>
void forRange(std::int64_t count, std::int64_t costPerItem, Body&& body) {
    if (count <= 0) return;
    const std::int64_t work = count * std::max<std::int64_t>(1, costPerItem);
    if (work < kParallelThreshold || count == 1) {
        body(std::int64_t{0}, count);
        return;
    }
    const std::int64_t grain = std::max<std::int64_t>(1, kParallelThreshold / std::max<std::int64_t>(1, costPerItem));
    concurrency::ThreadPool::shared().parallelFor(
        0, static_cast<std::size_t>(count), static_cast<std::size_t>(grain),
        [&](std::size_t begin, std::size_t end) {
            body(static_cast<std::int64_t>(begin), static_cast<std::int64_t>(end));
        });
}

// The element type a float function of `x` yields: x's own float type, else float32.
inline Dtype floatResultType(Dtype dtype) { return isFloating(dtype) ? dtype : Dtype::float32; }

// Applies fn to every element as float; the result keeps x's float type.
template <class Fn>
MLXArray mapFloat(const MLXArray& x, Fn fn) {
    FloatBuffer in(x);
    return makeFloatArray(x.shape(), floatResultType(x.dtype()), [&](float* out) {
        const float* source = in.data();
        forRange(x.size(), 8, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i) out[i] = fn(source[i]);
        });
    });
}

// An array of `dtype` from row-major values of any element type.
template <class T>
MLXArray arrayFromValues(const T* values, const Shape& shape, Dtype dtype) {
    MLXArray result = MLXArray::allocate(shape, dtype);
    visitDtype(dtype, [&](auto tag) {
        using Out = decltype(tag);
        Out* out = result.mutableData<Out>();
        const std::int64_t count = result.size();
        for (std::int64_t i = 0; i < count; ++i) out[i] = convertValue<Out>(values[i]);
    });
    return result;
}


// Writes row-major `values` into the elements of a strided window of
// writable storage (base points at the window's first element).
template <class T>
void writeStrided(T* base, const Shape& shape, const Strides& strides, const T* values) {
    const int ndim = static_cast<int>(shape.size());
    const std::int64_t inner = ndim == 0 ? 1 : shape[ndim - 1];
    const std::int64_t innerStride = ndim == 0 ? 0 : strides[ndim - 1];
    const std::int64_t rows = inner == 0 ? 0 : shapeSize(shape) / inner;
    forRange(rows, inner, [&](std::int64_t rowBegin, std::int64_t rowEnd) {
        for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
            std::int64_t offset = 0;
            std::int64_t rest = row;
            for (int axis = ndim - 2; axis >= 0; --axis) {
                offset += (rest % shape[axis]) * strides[axis];
                rest /= shape[axis];
            }
            const T* source = values + row * inner;
            T* target = base + offset;
            if (innerStride == 1) {
                std::copy(source, source + inner, target);
                continue;
            }
            for (std::int64_t i = 0; i < inner; ++i) target[i * innerStride] = source[i];
        }
    });
}

}  // namespace platform::mlx::detail
