#include "Platform/CoreML/Ops/ConvolutionOps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/Ops/ConvolutionWindow.hpp"
#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

void checkFloat(const Tensor& tensor, const char* name) {
    if (!tensor.isFloat()) throw OpError(fmt::format("'{}' must hold floating-point values", name));
}

// The output columns [first, last) whose window's tap `j` falls inside the
// input row; the others read padding.
struct OutputSpan {
    std::int64_t first = 0, last = 0;
};

OutputSpan reachedOutputs(const ConvolutionWindow& w, std::int64_t j) {
    const std::int64_t shift = j * w.dilationWidth - w.padLeft;  // the input column output column 0 reads
    const std::int64_t first = shift >= 0 ? 0 : (-shift + w.strideWidth - 1) / w.strideWidth;
    const std::int64_t end = w.inWidth - shift;  // output columns read inside while ow * stride < end
    const std::int64_t last = end <= 0 ? 0 : std::min(w.outWidth, (end + w.strideWidth - 1) / w.strideWidth);
    return {std::min(first, last), last};
}

// Unfolds the windows of `channels` input volumes into columns:
// row (c, k, i, j), column (od, oh, ow).
void unfold(const float* input, std::int64_t channels, const ConvolutionWindow& w, float* columns) {
    const std::int64_t rows = channels * w.taps();
    const std::int64_t outPlane = w.outHeight * w.outWidth;
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(rows), 4, [&](std::size_t first, std::size_t last) {
        for (std::size_t row = first; row < last; ++row) {
            const std::int64_t r = static_cast<std::int64_t>(row);
            const std::int64_t j = r % w.kernelWidth;
            const std::int64_t i = (r / w.kernelWidth) % w.kernelHeight;
            const std::int64_t k = (r / (w.kernelWidth * w.kernelHeight)) % w.kernelDepth;
            const std::int64_t c = r / w.taps();
            const float* volume = input + c * w.inVolume();
            for (std::int64_t od = 0; od < w.outDepth; ++od) {
                const std::int64_t id = od * w.strideDepth - w.padFront + k * w.dilationDepth;
                float* target = columns + r * w.outVolume() + od * outPlane;
                if (id < 0 || id >= w.inDepth) {
                    std::fill(target, target + outPlane, 0.0f);
                    continue;
                }
                const float* plane = volume + id * w.inHeight * w.inWidth;
                const OutputSpan span = reachedOutputs(w, j);
                for (std::int64_t oh = 0; oh < w.outHeight; ++oh) {
                    const std::int64_t ih = oh * w.strideHeight - w.padTop + i * w.dilationHeight;
                    float* line = target + oh * w.outWidth;
                    if (ih < 0 || ih >= w.inHeight) {
                        std::fill(line, line + w.outWidth, 0.0f);
                        continue;
                    }
                    std::fill(line, line + span.first, 0.0f);
                    if (span.first < span.last) {
                        const float* source = plane + ih * w.inWidth + span.first * w.strideWidth + j * w.dilationWidth - w.padLeft;
                        if (w.strideWidth == 1) {
                            std::copy(source, source + (span.last - span.first), line + span.first);
                        } else {
                            for (std::int64_t ow = span.first; ow < span.last; ++ow) {
                                line[ow] = source[(ow - span.first) * w.strideWidth];
                            }
                        }
                    }
                    std::fill(line + span.last, line + w.outWidth, 0.0f);
                }
            }
        }
    });
}

// The bias of each channel, or zeros, in every output position: the
// products then add onto it.
void fillWithBias(const OpArguments& arguments, Tensor& out, std::int64_t channels) {
    const Tensor* bias = arguments.optionalTensor("bias");
    if (bias != nullptr && bias->count() != channels) {
        throw OpError(fmt::format("bias has {} values for {} channels", bias->count(), channels));
    }
    const std::vector<float> values = bias ? bias->toFloats() : std::vector<float>(static_cast<std::size_t>(channels), 0.0f);
    const std::int64_t planes = out.shape[0] * channels;
    const std::int64_t plane = out.count() / std::max<std::int64_t>(1, planes);
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(planes), 8, [&](std::size_t first, std::size_t last) {
        for (std::size_t p = first; p < last; ++p) {
            float* start = out.floats.data() + static_cast<std::int64_t>(p) * plane;
            std::fill(start, start + plane, values[p % static_cast<std::size_t>(channels)]);
        }
    });
}

// One input channel per group (a depthwise convolution): each output
// channel filters its own input channel, directly, channels in parallel;
// unfolding would make one tiny product per channel.
void convolveDepthwise(const Tensor& x, const Tensor& weight, const ConvolutionWindow& w, std::int64_t multiplier, Tensor& out) {
    const std::int64_t inChannels = x.shape[1];
    const std::int64_t outChannels = inChannels * multiplier;
    const std::int64_t planes = x.shape[0] * outChannels;
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(planes), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t p = first; p < last; ++p) {
            const std::int64_t oc = static_cast<std::int64_t>(p) % outChannels;
            const std::int64_t n = static_cast<std::int64_t>(p) / outChannels;
            const float* volume = x.floats.data() + (n * inChannels + oc / multiplier) * w.inVolume();
            const float* filter = weight.floats.data() + oc * w.taps();
            float* target = out.floats.data() + static_cast<std::int64_t>(p) * w.outVolume();
            for (std::int64_t od = 0; od < w.outDepth; ++od) {
                for (std::int64_t k = 0; k < w.kernelDepth; ++k) {
                    const std::int64_t id = od * w.strideDepth - w.padFront + k * w.dilationDepth;
                    if (id < 0 || id >= w.inDepth) continue;
                    for (std::int64_t oh = 0; oh < w.outHeight; ++oh) {
                        float* line = target + (od * w.outHeight + oh) * w.outWidth;
                        for (std::int64_t i = 0; i < w.kernelHeight; ++i) {
                            const std::int64_t ih = oh * w.strideHeight - w.padTop + i * w.dilationHeight;
                            if (ih < 0 || ih >= w.inHeight) continue;
                            const float* row = volume + (id * w.inHeight + ih) * w.inWidth;
                            for (std::int64_t j = 0; j < w.kernelWidth; ++j) {
                                const float tap = filter[(k * w.kernelHeight + i) * w.kernelWidth + j];
                                const OutputSpan span = reachedOutputs(w, j);
                                if (span.first == span.last) continue;
                                const float* source = row + span.first * w.strideWidth + j * w.dilationWidth - w.padLeft;
                                for (std::int64_t ow = span.first; ow < span.last; ++ow) {
                                    line[ow] += tap * source[(ow - span.first) * w.strideWidth];
                                }
                            }
                        }
                    }
                }
            }
        }
    });
}

void addBias(const OpArguments& arguments, Tensor& out, std::int64_t channels) {
    const Tensor* bias = arguments.optionalTensor("bias");
    if (bias == nullptr) return;
    if (bias->count() != channels) throw OpError(fmt::format("bias has {} values for {} channels", bias->count(), channels));
    const std::vector<float> values = bias->toFloats();
    const std::int64_t plane = out.count() / std::max<std::int64_t>(1, out.shape[0] * channels);
    for (std::int64_t n = 0; n < out.shape[0]; ++n) {
        for (std::int64_t c = 0; c < channels; ++c) {
            float* start = out.floats.data() + (n * channels + c) * plane;
            for (std::int64_t k = 0; k < plane; ++k) start[k] += values[static_cast<std::size_t>(c)];
        }
    }
}

// By unfolded columns and one matrix product per batch and group, added
// onto the bias; a 1×1 kernel with unit stride and no padding multiplies the
// input directly.
std::vector<Tensor> conv(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& weight = arguments.tensor("weight");
    checkFloat(x, "x");
    checkFloat(weight, "weight");
    if (x.rank() < 3 || x.rank() > 5 || weight.rank() != x.rank()) {
        throw OpError(fmt::format("x {} and weight {} are not a 1-D, 2-D or 3-D convolution", shapeText(x.shape), shapeText(weight.shape)));
    }
    const std::int64_t groups = arguments.integer("groups", 1);
    const std::int64_t inChannels = x.shape[1];
    const std::int64_t outChannels = weight.shape[0];
    if (groups < 1 || inChannels % groups != 0 || outChannels % groups != 0 || weight.shape[1] * groups != inChannels) {
        throw OpError(fmt::format("weight {} does not fit {} input channels in {} groups", shapeText(weight.shape), inChannels, groups));
    }
    const Shape spatial(x.shape.begin() + 2, x.shape.end());
    const Shape kernel(weight.shape.begin() + 2, weight.shape.end());
    const ConvolutionWindow w = convolutionWindow(arguments, spatial, kernel, false, false);
    Tensor out = Tensor::makeUnfilled(x.type, windowOutputShape(x.shape, outChannels, w));
    fillWithBias(arguments, out, outChannels);
    const std::int64_t groupIn = inChannels / groups;
    const std::int64_t groupOut = outChannels / groups;
    if (groupIn == 1 && groups > 1) {
        convolveDepthwise(x, weight, w, groupOut, out);
        return single(std::move(out));
    }
    const std::int64_t patch = groupIn * w.taps();
    const std::int64_t inPlane = w.inVolume();
    const std::int64_t outPlane = w.outVolume();
    const bool direct = w.taps() == 1 && w.strideDepth == 1 && w.strideHeight == 1 && w.strideWidth == 1 && !w.hasPadding();
    std::vector<float> columns(direct ? 0 : static_cast<std::size_t>(patch * outPlane));
    for (std::int64_t n = 0; n < x.shape[0]; ++n) {
        for (std::int64_t g = 0; g < groups; ++g) {
            const float* input = x.floats.data() + (n * inChannels + g * groupIn) * inPlane;
            if (!direct) unfold(input, groupIn, w, columns.data());
            accelerate::gemm(false, false, groupOut, outPlane, patch, weight.floats.data() + g * groupOut * patch, patch,
                 direct ? input : columns.data(), outPlane, out.floats.data() + (n * outChannels + g * groupOut) * outPlane,
                 outPlane, 1.0f);
        }
    }
    return single(std::move(out));
}

// Adds one kernel tap's contribution, laid out over the input positions,
// onto the output positions it reaches.
void foldTap(const ConvolutionWindow& w, std::int64_t tap, const float* row, float* volume) {
    const std::int64_t j = tap % w.kernelWidth;
    const std::int64_t i = (tap / w.kernelWidth) % w.kernelHeight;
    const std::int64_t k = tap / (w.kernelWidth * w.kernelHeight);
    for (std::int64_t id = 0; id < w.inDepth; ++id) {
        const std::int64_t od = id * w.strideDepth - w.padFront + k * w.dilationDepth;
        if (od < 0 || od >= w.outDepth) continue;
        float* plane = volume + od * w.outHeight * w.outWidth;
        const float* source = row + id * w.inHeight * w.inWidth;
        for (std::int64_t ih = 0; ih < w.inHeight; ++ih) {
            const std::int64_t oh = ih * w.strideHeight - w.padTop + i * w.dilationHeight;
            if (oh < 0 || oh >= w.outHeight) continue;
            for (std::int64_t iw = 0; iw < w.inWidth; ++iw) {
                const std::int64_t ow = iw * w.strideWidth - w.padLeft + j * w.dilationWidth;
                if (ow >= 0 && ow < w.outWidth) plane[oh * w.outWidth + ow] += source[ih * w.inWidth + iw];
            }
        }
    }
}

// One matrix product gives every kernel tap's contribution; folding them back
// adds each onto the output position it reaches.
std::vector<Tensor> convTranspose(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& weight = arguments.tensor("weight");
    checkFloat(x, "x");
    checkFloat(weight, "weight");
    if (x.rank() < 3 || x.rank() > 5 || weight.rank() != x.rank()) {
        throw OpError(fmt::format("x {} and weight {} are not a 1-D, 2-D or 3-D transposed convolution", shapeText(x.shape), shapeText(weight.shape)));
    }
    const std::int64_t groups = arguments.integer("groups", 1);
    const std::int64_t inChannels = x.shape[1];
    if (groups < 1 || weight.shape[0] != inChannels || inChannels % groups != 0) {
        throw OpError(fmt::format("weight {} does not fit {} input channels in {} groups", shapeText(weight.shape), inChannels, groups));
    }
    const std::int64_t groupIn = inChannels / groups;
    const std::int64_t groupOut = weight.shape[1];
    const std::int64_t outChannels = groupOut * groups;
    const Shape spatial(x.shape.begin() + 2, x.shape.end());
    const Shape kernel(weight.shape.begin() + 2, weight.shape.end());
    ConvolutionWindow w = convolutionWindow(arguments, spatial, kernel, true, false);
    if (arguments.has("output_shape")) {
        const std::vector<std::int64_t> requested = arguments.integers("output_shape");
        if (requested.size() != x.shape.size()) throw OpError("output_shape does not match the input rank");
        w.outWidth = requested.back();
        if (x.rank() >= 4) w.outHeight = requested[requested.size() - 2];
        if (x.rank() == 5) w.outDepth = requested[2];
    }
    Tensor out = Tensor::makeFloat(x.type, windowOutputShape(x.shape, outChannels, w));
    const std::int64_t taps = w.taps();
    const std::int64_t inPlane = w.inVolume();
    const std::int64_t outPlane = w.outVolume();
    std::vector<float> columns(static_cast<std::size_t>(groupOut * taps * inPlane));
    for (std::int64_t n = 0; n < x.shape[0]; ++n) {
        for (std::int64_t g = 0; g < groups; ++g) {
            accelerate::gemm(true, false, groupOut * taps, inPlane, groupIn, weight.floats.data() + g * groupIn * groupOut * taps,
                 groupOut * taps, x.floats.data() + (n * inChannels + g * groupIn) * inPlane, inPlane, columns.data(), inPlane);
            float* target = out.floats.data() + (n * outChannels + g * groupOut) * outPlane;
            concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(groupOut), 1, [&](std::size_t first, std::size_t last) {
                for (std::size_t o = first; o < last; ++o) {
                    float* volume = target + static_cast<std::int64_t>(o) * outPlane;
                    for (std::int64_t tap = 0; tap < taps; ++tap) {
                        const float* row = columns.data() + (static_cast<std::int64_t>(o) * taps + tap) * inPlane;
                        foldTap(w, tap, row, volume);
                    }
                }
            });
        }
    }
    addBias(arguments, out, outChannels);
    return single(std::move(out));
}

}  // namespace

void registerConvolutionOps(OpRegistry& registry) {
    registry.add("conv", conv);
    registry.add("conv_transpose", convTranspose);
}

}  // namespace platform::coreml
