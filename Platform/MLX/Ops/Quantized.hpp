#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <optional>
#include <vector>

namespace platform::mlx {

// MLX's affine quantization. Each run of `groupSize` (32, 64 or 128)
// consecutive values along a row's last axis shares one scale s and one
// bias β, and value i is stored as the integer q_i of `bits` (4 or 8) bits,
// so that it reads back as s · q_i + β.
//
// Packing: a row of K values becomes K · bits / 32 uint32 words. Word w holds
// values w · (32 / bits) onwards, the first of them in the lowest bits: with
// 4 bits, value j of the row is (word[j / 8] >> (4 · (j % 8))) & 0xF.
// Scales and biases have shape [..., K / groupSize].
struct QuantizedArrays {
    MLXArray weight;  // uint32, [..., K · bits / 32]
    MLXArray scales;
    MLXArray biases;
};

// Quantizes each group from its minimum β and maximum α: s = (α − β) / (2^bits − 1),
// q_i = round((w_i − β) / s), clamped into range. Scales and biases keep w's type.
QuantizedArrays quantize(const MLXArray& w, int groupSize = 64, int bits = 4);

// s · q + β for every packed value, in `dtype` (default: the scales' type).
MLXArray dequantize(const MLXArray& weight, const MLXArray& scales, const MLXArray& biases, int groupSize = 64,
                    int bits = 4, std::optional<Dtype> dtype = std::nullopt);

// x [..., K] times the transposed quantized matrix W [N, K] (MLX's
// quantized_matmul with transpose on, as the linear layers use it):
// [..., N]. The float matrix is never built whole: up to 16 rows of x
// multiply the packed words directly, more rows go through OpenBLAS one small
// dequantized panel of W per task.
MLXArray quantizedMatmul(const MLXArray& x, const MLXArray& weight, const MLXArray& scales, const MLXArray& biases,
                         int groupSize = 64, int bits = 4);

// x times each of several quantized matrices of one layout (the projections
// of a layer that share an input), as quantizedMatmul gives them. With a
// few rows of x they are computed in one pass over the thread pool, so that
// a decoding step waits for the pool once, not once per matrix.
std::vector<MLXArray> quantizedMatmuls(const MLXArray& x, const std::vector<QuantizedArrays>& weights,
                                       int groupSize = 64, int bits = 4);

}  // namespace platform::mlx
