#pragma once

#include <cstdint>

#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

// Where a sliding window (convolution or pooling kernel) falls on one or two
// spatial dimensions; one-dimensional inputs are seen with a height of 1.
struct ConvolutionWindow {
    std::int64_t inHeight = 1, inWidth = 1;
    std::int64_t kernelHeight = 1, kernelWidth = 1;
    std::int64_t strideHeight = 1, strideWidth = 1;
    std::int64_t dilationHeight = 1, dilationWidth = 1;
    std::int64_t padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    std::int64_t outHeight = 1, outWidth = 1;
};

// Reads strides, dilations, pad_type and pad for a window of `kernel` over
// `spatial` (each of rank 1 or 2). `transposed` computes the output of a
// transposed convolution; `ceilMode` rounds pooled sizes up.
ConvolutionWindow convolutionWindow(const OpArguments& arguments, const Shape& spatial, const Shape& kernel,
                                    bool transposed, bool ceilMode);

}  // namespace platform::coreml
