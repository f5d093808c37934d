#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <utility>

namespace platform::mlx {

// Convolutions in MLX's channel-last layout, without bias (the layers add it).
// conv1d: input [N, L, C], weight [O, K, C / groups] → [N, L', O].
// conv2d: input [N, H, W, C], weight [O, KH, KW, C / groups] → [N, H', W', O],
// with pairs given as (height, width). Padding is zeros on both sides; the
// output length is (L + 2·padding − dilation·(K − 1) − 1) / stride + 1.
// Group g reads channels [g·C/groups, (g+1)·C/groups) and writes outputs
// [g·O/groups, (g+1)·O/groups).
MLXArray conv1d(const MLXArray& input, const MLXArray& weight, int stride = 1, int padding = 0, int dilation = 1,
                int groups = 1);
MLXArray conv2d(const MLXArray& input, const MLXArray& weight, std::pair<int, int> stride = {1, 1},
                std::pair<int, int> padding = {0, 0}, std::pair<int, int> dilation = {1, 1}, int groups = 1);

}  // namespace platform::mlx
