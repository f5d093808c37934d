#pragma once

namespace platform::mlx {

// Whether the quantized products of a few input rows (a decoding step) take
// the integer path: each group of an input row rounded to int8 with a scale
// of its own, multiplied with the packed levels in integer arithmetic. It
// reads the weights as the float path does but does less work per value, at
// the cost of the inputs' rounding error (about 0.4 % of a group's largest
// value). Off: the float path, bit for bit. Read on every product, so it
// can be changed between calls from any thread.
void setIntegerProducts(bool enabled);
bool integerProducts();

}  // namespace platform::mlx
