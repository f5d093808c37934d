#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::coreml {

// IEEE 754 half precision, converted by hand so every value, subnormals and
// NaN included, round-trips the way the hardware does.
float halfToFloat(std::uint16_t bits);
// Rounds to the nearest half, ties to even; values beyond the range become infinity.
std::uint16_t floatToHalf(float value);
// The float that a round trip through half precision gives.
inline float roundToHalf(float value) { return halfToFloat(floatToHalf(value)); }

void halfToFloat(const std::uint16_t* source, float* destination, std::size_t count);
void floatToHalf(const float* source, std::uint16_t* destination, std::size_t count);

}  // namespace platform::coreml
