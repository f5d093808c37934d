#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace platform::mlx {

// Binary operations broadcast their operands numpy-style. Arithmetic results
// take the promoted type of both (see promoteTypes); divide always gives a
// float; comparisons and logical operations give bool.
MLXArray add(const MLXArray& a, const MLXArray& b);
MLXArray subtract(const MLXArray& a, const MLXArray& b);
MLXArray multiply(const MLXArray& a, const MLXArray& b);
MLXArray divide(const MLXArray& a, const MLXArray& b);
MLXArray maximum(const MLXArray& a, const MLXArray& b);
MLXArray minimum(const MLXArray& a, const MLXArray& b);
MLXArray power(const MLXArray& a, const MLXArray& b);
MLXArray equal(const MLXArray& a, const MLXArray& b);
MLXArray notEqual(const MLXArray& a, const MLXArray& b);
MLXArray less(const MLXArray& a, const MLXArray& b);
MLXArray lessEqual(const MLXArray& a, const MLXArray& b);
MLXArray greater(const MLXArray& a, const MLXArray& b);
MLXArray greaterEqual(const MLXArray& a, const MLXArray& b);
MLXArray logicalAnd(const MLXArray& a, const MLXArray& b);
MLXArray logicalOr(const MLXArray& a, const MLXArray& b);
MLXArray logicalNot(const MLXArray& a);

// Elements of a where condition holds, else of b; all three broadcast.
MLXArray where(const MLXArray& condition, const MLXArray& a, const MLXArray& b);
MLXArray clip(const MLXArray& a, double low, double high);

// Float functions keep a float input's type and turn integers into float32.
MLXArray negative(const MLXArray& a);
MLXArray abs(const MLXArray& a);
MLXArray square(const MLXArray& a);
MLXArray exp(const MLXArray& a);
MLXArray log(const MLXArray& a);
MLXArray sqrt(const MLXArray& a);
MLXArray rsqrt(const MLXArray& a);
MLXArray sin(const MLXArray& a);
MLXArray cos(const MLXArray& a);
MLXArray tanh(const MLXArray& a);
MLXArray erf(const MLXArray& a);
MLXArray floor(const MLXArray& a);

// A plain number next to an array takes the array's type (a float number
// next to an integer array gives float32), as MLX treats Python scalars.
MLXArray operator+(const MLXArray& a, const MLXArray& b);
MLXArray operator-(const MLXArray& a, const MLXArray& b);
MLXArray operator*(const MLXArray& a, const MLXArray& b);
MLXArray operator/(const MLXArray& a, const MLXArray& b);
MLXArray operator-(const MLXArray& a);
MLXArray operator+(const MLXArray& a, double b);
MLXArray operator-(const MLXArray& a, double b);
MLXArray operator*(const MLXArray& a, double b);
MLXArray operator/(const MLXArray& a, double b);
MLXArray operator+(double a, const MLXArray& b);
MLXArray operator-(double a, const MLXArray& b);
MLXArray operator*(double a, const MLXArray& b);
MLXArray operator/(double a, const MLXArray& b);

// `value` as a 0-dimensional array of the type it takes next to `like`.
MLXArray scalarLike(const MLXArray& like, double value);

}  // namespace platform::mlx
