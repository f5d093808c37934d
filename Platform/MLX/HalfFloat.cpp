#include "Platform/MLX/HalfFloat.hpp"

#include <cstring>

namespace platform::mlx {

namespace {

std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsToFloat(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

float halfToFloat(std::uint16_t bits) {
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    const std::uint32_t exponent = (bits >> 10) & 0x1fu;
    std::uint32_t mantissa = bits & 0x3ffu;
    if (exponent == 0x1f) return bitsToFloat(sign | 0x7f800000u | (mantissa << 13));
    if (exponent != 0) return bitsToFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0) return bitsToFloat(sign);
    // Subnormal half: normalise into a float exponent.
    int shift = 0;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        ++shift;
    }
    mantissa &= 0x3ffu;
    return bitsToFloat(sign | static_cast<std::uint32_t>(113 - shift) << 23 | (mantissa << 13));
}

std::uint16_t floatToHalf(float value) {
    const std::uint32_t bits = floatBits(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t absBits = bits & 0x7fffffffu;
    if (absBits >= 0x7f800000u) {  // infinity or NaN
        const std::uint16_t nan = absBits > 0x7f800000u ? 0x200u : 0u;
        return static_cast<std::uint16_t>(sign | 0x7c00u | nan);
    }
    if (absBits >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7c00u);  // overflow
    if (absBits < 0x33000001u) return sign;                                        // underflow to zero
    const int exponent = static_cast<int>(absBits >> 23) - 127;
    std::uint32_t mantissa = (absBits & 0x7fffffu) | 0x800000u;
    const int shift = exponent < -14 ? -1 - exponent : 13;  // subnormal halves keep fewer bits
    std::uint32_t result = mantissa >> shift;
    const std::uint32_t remainder = mantissa & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (remainder > halfway || (remainder == halfway && (result & 1u))) ++result;
    if (exponent >= -14) {
        // result holds the implicit bit at 1 << 10; fold the exponent in (a
        // carry out of the mantissa correctly bumps the exponent).
        result = (static_cast<std::uint32_t>(exponent + 14) << 10) + result;
    }
    return static_cast<std::uint16_t>(sign | result);
}

float bfloat16ToFloat(std::uint16_t bits) {
    return bitsToFloat(static_cast<std::uint32_t>(bits) << 16);
}

std::uint16_t floatToBfloat16(float value) {
    const std::uint32_t bits = floatBits(value);
    if ((bits & 0x7fffffffu) > 0x7f800000u) return static_cast<std::uint16_t>((bits >> 16) | 0x40u);
    const std::uint32_t rounding = 0x7fffu + ((bits >> 16) & 1u);
    return static_cast<std::uint16_t>((bits + rounding) >> 16);
}

}  // namespace platform::mlx
