#pragma once

#include <cstdint>

namespace platform::mlx {

// IEEE half precision and bfloat16 to and from float32, rounding to nearest
// even. Both are stored as their 16 raw bits.
float halfToFloat(std::uint16_t bits);
std::uint16_t floatToHalf(float value);
float bfloat16ToFloat(std::uint16_t bits);
std::uint16_t floatToBfloat16(float value);

}  // namespace platform::mlx
