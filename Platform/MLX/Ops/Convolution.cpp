#include "Platform/MLX/Ops/Convolution.hpp"

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace platform::mlx {

namespace {

// Unfolded patches are built for this many output positions at a time, so a
// long input never needs one patch matrix for all of it.
constexpr std::int64_t kPatchBlockFloats = 1 << 22;

struct ConvGeometry {
    std::int64_t batch, height, width, channels;
    std::int64_t outChannels, kernelHeight, kernelWidth, groupChannels;
    std::int64_t strideH, strideW, padH, padW, dilationH, dilationW, groups;
    std::int64_t outHeight, outWidth;
};

std::int64_t outputLength(std::int64_t length, std::int64_t kernel, std::int64_t stride, std::int64_t padding,
                          std::int64_t dilation) {
    const std::int64_t span = length + 2 * padding - dilation * (kernel - 1) - 1;
    return span < 0 ? 0 : span / stride + 1;
}

ConvGeometry checkGeometry(const MLXArray& input, const MLXArray& weight, std::pair<int, int> stride,
                           std::pair<int, int> padding, std::pair<int, int> dilation, int groups) {
    if (input.ndim() != 4 || weight.ndim() != 4) {
        throw MLXError(MLXError::Kind::shapeMismatch, "conv2d: needs input [N, H, W, C] and weight [O, KH, KW, C/groups]");
    }
    if (stride.first < 1 || stride.second < 1 || dilation.first < 1 || dilation.second < 1 || padding.first < 0 ||
        padding.second < 0 || groups < 1) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       "Convolution: stride, dilation and groups must be positive and padding not negative");
    }
    ConvGeometry g{input.dim(0), input.dim(1), input.dim(2), input.dim(3),
                   weight.dim(0), weight.dim(1), weight.dim(2), weight.dim(3),
                   stride.first, stride.second, padding.first, padding.second,
                   dilation.first, dilation.second, groups, 0, 0};
    if (g.channels % groups != 0 || g.outChannels % groups != 0 || g.groupChannels * groups != g.channels) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("Convolution: input {} and weight {} do not fit {} groups", shapeText(input.shape()),
                                   shapeText(weight.shape()), groups));
    }
    g.outHeight = outputLength(g.height, g.kernelHeight, g.strideH, g.padH, g.dilationH);
    g.outWidth = outputLength(g.width, g.kernelWidth, g.strideW, g.padW, g.dilationW);
    return g;
}

// Row p of `patches` holds, for output position first + p, the kernel window
// of group `group`'s channels in the weight's (kh, kw, c) order.
void unfold(const float* in, const ConvGeometry& g, std::int64_t group, std::int64_t first, std::int64_t count,
            float* patches) {
    const std::int64_t patchSize = g.kernelHeight * g.kernelWidth * g.groupChannels;
    detail::forRange(count, patchSize, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t p = begin; p < end; ++p) {
            const std::int64_t position = first + p;
            const std::int64_t ow = position % g.outWidth;
            const std::int64_t oh = (position / g.outWidth) % g.outHeight;
            const std::int64_t n = position / (g.outWidth * g.outHeight);
            float* row = patches + p * patchSize;
            for (std::int64_t kh = 0; kh < g.kernelHeight; ++kh) {
                const std::int64_t ih = oh * g.strideH - g.padH + kh * g.dilationH;
                for (std::int64_t kw = 0; kw < g.kernelWidth; ++kw) {
                    const std::int64_t iw = ow * g.strideW - g.padW + kw * g.dilationW;
                    float* target = row + (kh * g.kernelWidth + kw) * g.groupChannels;
                    if (ih < 0 || ih >= g.height || iw < 0 || iw >= g.width) {
                        std::fill(target, target + g.groupChannels, 0.0f);
                        continue;
                    }
                    const float* source =
                        in + ((n * g.height + ih) * g.width + iw) * g.channels + group * g.groupChannels;
                    std::memcpy(target, source, sizeof(float) * static_cast<std::size_t>(g.groupChannels));
                }
            }
        }
    });
}

}  // namespace

MLXArray conv2d(const MLXArray& input, const MLXArray& weight, std::pair<int, int> stride,
                std::pair<int, int> padding, std::pair<int, int> dilation, int groups) {
    const ConvGeometry g = checkGeometry(input, weight, stride, padding, dilation, groups);
    const detail::FloatBuffer in(input);
    const detail::FloatBuffer w(weight);
    const std::int64_t positions = g.batch * g.outHeight * g.outWidth;
    const std::int64_t patchSize = g.kernelHeight * g.kernelWidth * g.groupChannels;
    const std::int64_t groupOutputs = g.outChannels / g.groups;
    const std::int64_t blockPositions =
        std::clamp<std::int64_t>(kPatchBlockFloats / std::max<std::int64_t>(patchSize, 1), 1,
                                 std::max<std::int64_t>(positions, 1));
    std::vector<float> patches(static_cast<std::size_t>(blockPositions * patchSize));
    const Shape outShape{g.batch, g.outHeight, g.outWidth, g.outChannels};
    return detail::makeFloatArray(outShape, promoteTypes(input.dtype(), weight.dtype()), [&](float* out) {
        for (std::int64_t first = 0; first < positions; first += blockPositions) {
            const std::int64_t count = std::min(blockPositions, positions - first);
            for (std::int64_t group = 0; group < g.groups; ++group) {
                unfold(in.data(), g, group, first, count, patches.data());
                accelerate::gemm(false, true, count, groupOutputs, patchSize, patches.data(), patchSize,
                             w.data() + group * groupOutputs * patchSize, patchSize,
                             out + first * g.outChannels + group * groupOutputs, g.outChannels);
            }
        }
    });
}

MLXArray conv1d(const MLXArray& input, const MLXArray& weight, int stride, int padding, int dilation, int groups) {
    if (input.ndim() != 3 || weight.ndim() != 3) {
        throw MLXError(MLXError::Kind::shapeMismatch, "conv1d: needs input [N, L, C] and weight [O, K, C/groups]");
    }
    const MLXArray result = conv2d(expandDims(input, 1), expandDims(weight, 1), {1, stride}, {0, padding},
                                   {1, dilation}, groups);
    return squeeze(result, {1});
}

}  // namespace platform::mlx
