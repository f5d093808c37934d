#pragma once

// Internal to the array layer: the C++ type behind each element type and the
// one switch that turns a runtime dtype into a typed call.

#include "Platform/MLX/DType.hpp"
#include "Platform/MLX/HalfFloat.hpp"

#include <cstdint>
#include <cstring>

namespace platform::mlx::detail {

struct Bool8 {
    std::uint8_t value;
};
struct Half {
    std::uint16_t bits;
};
struct BFloat16 {
    std::uint16_t bits;
};

template <class T>
inline double toDouble(T value) {
    return static_cast<double>(value);
}
inline double toDouble(Bool8 value) { return value.value != 0 ? 1.0 : 0.0; }
inline double toDouble(Half value) { return halfToFloat(value.bits); }
inline double toDouble(BFloat16 value) { return bfloat16ToFloat(value.bits); }

template <class T>
inline T fromDouble(double value) {
    return static_cast<T>(value);
}
template <>
inline Bool8 fromDouble<Bool8>(double value) {
    return Bool8{static_cast<std::uint8_t>(value != 0.0 ? 1 : 0)};
}
template <>
inline Half fromDouble<Half>(double value) {
    return Half{floatToHalf(static_cast<float>(value))};
}
template <>
inline BFloat16 fromDouble<BFloat16>(double value) {
    return BFloat16{floatToBfloat16(static_cast<float>(value))};
}

// Direct conversions for the common pairs, so float work never goes through double.
template <class Out, class In>
inline Out convertValue(In value) {
    return fromDouble<Out>(toDouble(value));
}
template <>
inline float convertValue<float, float>(float value) {
    return value;
}
template <>
inline float convertValue<float, BFloat16>(BFloat16 value) {
    // Inline: weight tables of bfloat16 are converted in hot loops.
    const std::uint32_t bits = static_cast<std::uint32_t>(value.bits) << 16;
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}
template <>
inline float convertValue<float, Half>(Half value) {
    return halfToFloat(value.bits);
}
template <>
inline BFloat16 convertValue<BFloat16, float>(float value) {
    return BFloat16{floatToBfloat16(value)};
}
template <>
inline Half convertValue<Half, float>(float value) {
    return Half{floatToHalf(value)};
}

// Calls visit(T{}) with the element type of `dtype`.
template <class Visitor>
decltype(auto) visitDtype(Dtype dtype, Visitor&& visit) {
    switch (dtype) {
    case Dtype::boolean: return visit(Bool8{});
    case Dtype::uint8: return visit(std::uint8_t{});
    case Dtype::uint32: return visit(std::uint32_t{});
    case Dtype::int8: return visit(std::int8_t{});
    case Dtype::int32: return visit(std::int32_t{});
    case Dtype::float16: return visit(Half{});
    case Dtype::bfloat16: return visit(BFloat16{});
    case Dtype::float32: break;
    }
    return visit(float{});
}

}  // namespace platform::mlx::detail
