#pragma once

#include <cstdint>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

// Where a sliding window (convolution or pooling kernel) falls on one, two or
// three spatial dimensions; inputs with fewer are seen with a depth (and a
// height) of 1.
struct ConvolutionWindow {
    std::int64_t inDepth = 1, inHeight = 1, inWidth = 1;
    std::int64_t kernelDepth = 1, kernelHeight = 1, kernelWidth = 1;
    std::int64_t strideDepth = 1, strideHeight = 1, strideWidth = 1;
    std::int64_t dilationDepth = 1, dilationHeight = 1, dilationWidth = 1;
    std::int64_t padFront = 0, padBack = 0, padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    std::int64_t outDepth = 1, outHeight = 1, outWidth = 1;

    std::int64_t inVolume() const { return inDepth * inHeight * inWidth; }
    std::int64_t outVolume() const { return outDepth * outHeight * outWidth; }
    std::int64_t taps() const { return kernelDepth * kernelHeight * kernelWidth; }
    bool hasPadding() const { return padFront || padBack || padTop || padBottom || padLeft || padRight; }
};

// Reads strides, dilations, pad_type and pad for a window of `kernel` over
// `spatial` (each of rank 1 to 3). `transposed` computes the output of a
// transposed convolution; `ceilMode` rounds pooled sizes up.
ConvolutionWindow convolutionWindow(const OpArguments& arguments, const Shape& spatial, const Shape& kernel,
                                    bool transposed, bool ceilMode);

// The [batch, channels, spatial...] shape of a window's output for input x.
Shape windowOutputShape(const Shape& x, std::int64_t channels, const ConvolutionWindow& window);

}  // namespace platform::coreml
