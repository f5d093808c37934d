#pragma once

#include "Platform/MLX/MLXArray.hpp"

namespace platform::mlx {

// numpy's matmul on float arrays: the last two axes multiply, the others
// broadcast as batches; a 1-D operand is a row (left) or column (right)
// vector. Products run through OpenBLAS in float32; transposed views of
// float32 matrices are used in place, without a copy.
MLXArray matmul(const MLXArray& a, const MLXArray& b);
// alpha · (a @ b) + beta · c.
MLXArray addmm(const MLXArray& c, const MLXArray& a, const MLXArray& b, float alpha = 1.0f, float beta = 1.0f);

}  // namespace platform::mlx
