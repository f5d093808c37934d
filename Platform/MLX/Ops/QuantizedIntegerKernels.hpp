#pragma once

#include "Platform/MLX/Ops/QuantizedKernels.hpp"

#include <cstdint>
#include <vector>

namespace platform::mlx::kernels {

// The integer form of packedProduct, for a few rows of x: every group of a
// row of x is rounded to int8 levels with one scale (the group's largest
// magnitude over 127), the levels of x and W are multiplied and summed in
// int32 per packed word, and each group adds scale_w · scale_x · Σ q_x q_w
// and bias_w · Σ x, the sum kept from the unrounded x.
//
// The instruction form is picked at run time (AVX-512 VNNI, AVX2, or
// portable Highway code), and every form gives the same floats: the word
// sums are exact integers, and the float work is done in one order, eight
// words a step, with no fused multiply-adds.

// Rows of x rounded to int8, in the byte order the kernels read: with 8-bit
// levels the order of x; with 4-bit ones, for each run of 8 packed words (or
// the 4 words that end a row), first the even values of every word, then
// the odd ones, as the words' low and high nibbles hold them.
struct QuantizedRows {
    std::vector<std::int8_t> levels;  // rows × columns
    std::vector<float> scales;        // rows × groups
    std::int64_t rows = 0;
    std::int64_t columns = 0;
};

QuantizedRows quantizeRows(const float* x, std::int64_t rows, std::int64_t columns, int bits, int groupSize);

// out[m · ldo + n] = Σ_k W[n, k] · x[m, k] for every row m of x and n in
// [first, last); groupSums[m · groups + g] is the sum of row m's values in group g.
void integerProduct(const PackedMatrix& w, std::int64_t first, std::int64_t last, const QuantizedRows& x,
                    const float* groupSums, float* out, std::int64_t ldo);

}  // namespace platform::mlx::kernels
