#pragma once

#include <cstdint>

namespace platform::accelerate {

// Σ a[i]·b[i] over `count` contiguous values, through OpenBLAS (vDSP_dotpr).
float dot(const float* a, const float* b, std::int64_t count);
double dot(const double* a, const double* b, std::int64_t count);

}  // namespace platform::accelerate
