#include "Platform/CoreML/Ops/ConvolutionOps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/Ops/ConvolutionWindow.hpp"
#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/Accelerate/VectorMath.hpp"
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

// Row `r` = (c, k, i, j) of the unfolded columns over output positions
// [first, first + count): input channel c's value under tap (k, i, j) of
// each position's window, zero where the window reads padding.
void unfoldRow(const float* input, const ConvolutionWindow& w, std::int64_t r, std::int64_t first, std::int64_t count,
               float* row) {
    const std::int64_t j = r % w.kernelWidth;
    const std::int64_t i = (r / w.kernelWidth) % w.kernelHeight;
    const std::int64_t k = (r / (w.kernelWidth * w.kernelHeight)) % w.kernelDepth;
    const float* volume = input + r / w.taps() * w.inVolume();
    const std::int64_t outPlane = w.outHeight * w.outWidth;
    const OutputSpan span = reachedOutputs(w, j);
    // One output line (fixed od, oh) at a time: columns [start, end) of it.
    for (std::int64_t position = first; position < first + count;) {
        const std::int64_t od = position / outPlane;
        const std::int64_t oh = position / w.outWidth % w.outHeight;
        const std::int64_t start = position % w.outWidth;
        const std::int64_t end = std::min(w.outWidth, start + first + count - position);
        float* line = row + (position - first);  // column `start` of the line
        position += end - start;
        const std::int64_t id = od * w.strideDepth - w.padFront + k * w.dilationDepth;
        const std::int64_t ih = oh * w.strideHeight - w.padTop + i * w.dilationHeight;
        if (id < 0 || id >= w.inDepth || ih < 0 || ih >= w.inHeight) {
            std::fill(line, line + (end - start), 0.0f);
            continue;
        }
        const std::int64_t copyFirst = std::clamp(span.first, start, end);
        const std::int64_t copyLast = std::clamp(span.last, copyFirst, end);
        std::fill(line, line + (copyFirst - start), 0.0f);
        // The input column output column ow reads is at + ow * stride.
        const std::int64_t at = (id * w.inHeight + ih) * w.inWidth + j * w.dilationWidth - w.padLeft;
        if (w.strideWidth == 1) {
            std::copy(volume + at + copyFirst, volume + at + copyLast, line + (copyFirst - start));
        } else {
            for (std::int64_t ow = copyFirst; ow < copyLast; ++ow) line[ow - start] = volume[at + ow * w.strideWidth];
        }
        std::fill(line + (copyLast - start), line + (end - start), 0.0f);
    }
}

// Unfolds the windows of `channels` input volumes into columns: row
// (c, k, i, j), column (od, oh, ow), rows over the thread pool.
void unfold(const float* input, std::int64_t channels, const ConvolutionWindow& w, float* columns) {
    const std::int64_t rows = channels * w.taps();
    const std::int64_t positions = w.outVolume();
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(rows), 4, [&](std::size_t first, std::size_t last) {
        for (std::size_t row = first; row < last; ++row) {
            const auto r = static_cast<std::int64_t>(row);
            unfoldRow(input, w, r, 0, positions, columns + r * positions);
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

using Activation = void (*)(const float* in, float* out, std::int64_t count);

// The bias of each output channel (or none) and an activation (or none),
// applied to each tile of a product as it is finished: rows of the tile are
// output channels `firstChannel` on, columns are output positions.
accelerate::TileFinish channelFinish(const std::vector<float>& bias, Activation activation, float* out,
                                     std::int64_t positions, std::int64_t firstChannel) {
    if (bias.empty() && activation == nullptr) return {};
    return [&bias, activation, out, positions, firstChannel](std::int64_t row, std::int64_t rowEnd, std::int64_t column,
                                                             std::int64_t columnEnd) {
        for (std::int64_t channel = row; channel < rowEnd; ++channel) {
            float* line = out + channel * positions + column;
            if (!bias.empty()) {
                const float value = bias[static_cast<std::size_t>(firstChannel + channel)];
                for (std::int64_t j = 0; j < columnEnd - column; ++j) line[j] += value;
            }
            if (activation != nullptr) activation(line, line, columnEnd - column);
        }
    };
}

std::vector<float> biasValues(const OpArguments& arguments, std::int64_t channels) {
    const Tensor* bias = arguments.optionalTensor("bias");
    if (bias == nullptr) return {};
    if (bias->count() != channels) throw OpError(fmt::format("bias has {} values for {} channels", bias->count(), channels));
    return bias->toFloats();
}

// Unfolded columns many times the size of the weights (a long signal
// through few filters) are made a block of output positions at a time, each
// block multiplied while it is in the cache; the whole unfolded copy, the
// input times the kernel's taps, is never made. Otherwise (many filters over
// a short signal) one large product over all positions packs the weights fewer times.
constexpr std::int64_t kBlockFloats = 1 << 18;
constexpr std::int64_t kLargeColumns = 1 << 21;

bool unfoldsInBlocks(std::int64_t patch, std::int64_t positions, std::int64_t filters) {
    const std::int64_t columns = patch * positions;
    return columns > kLargeColumns && filters * patch * 16 <= columns;
}

void convolveInBlocks(const Tensor& x, const Tensor& weight, const ConvolutionWindow& w, std::int64_t groups,
                      const std::vector<float>& bias, Activation activation, Tensor& out) {
    const std::int64_t inChannels = x.shape[1];
    const std::int64_t outChannels = weight.shape[0];
    const std::int64_t groupIn = inChannels / groups;
    const std::int64_t groupOut = outChannels / groups;
    const std::int64_t patch = groupIn * w.taps();
    const std::int64_t positions = w.outVolume();
    const std::int64_t blockColumns = std::min(positions, std::max<std::int64_t>(256, kBlockFloats / patch));
    const std::int64_t blocks = (positions + blockColumns - 1) / blockColumns;
    const std::int64_t tasks = x.shape[0] * groups * blocks;
    const float* input = x.floats.data();
    const float* filters = weight.floats.data();
    float* result = out.floats.data();
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(tasks), 1, [&](std::size_t first, std::size_t last) {
        // Each thread's block stays allocated for the next convolution.
        thread_local std::vector<float> columns;
        columns.resize(static_cast<std::size_t>(patch * blockColumns));
        for (auto task = static_cast<std::int64_t>(first); task < static_cast<std::int64_t>(last); ++task) {
            const std::int64_t block = task % blocks;
            const std::int64_t g = task / blocks % groups;
            const std::int64_t n = task / (blocks * groups);
            const std::int64_t start = block * blockColumns;
            const std::int64_t count = std::min(blockColumns, positions - start);
            const float* volume = input + (n * inChannels + g * groupIn) * w.inVolume();
            for (std::int64_t r = 0; r < patch; ++r) unfoldRow(volume, w, r, start, count, columns.data() + r * count);
            float* target = result + (n * outChannels + g * groupOut) * positions + start;
            accelerate::gemm(false, false, groupOut, count, patch, filters + g * groupOut * patch, patch, columns.data(), count,
                             target, positions, 0.0f, false, channelFinish(bias, activation, target, positions, g * groupOut));
        }
    });
}

// By unfolded columns and one matrix product per batch and group, each tile
// of it finished with the bias (and the activation fused at load); a 1×1
// kernel with unit stride and no padding multiplies the input directly.
Tensor convolve(const OpArguments& arguments, Activation activation) {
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
    const std::int64_t groupIn = inChannels / groups;
    const std::int64_t groupOut = outChannels / groups;
    if (groupIn == 1 && groups > 1) {
        fillWithBias(arguments, out, outChannels);
        convolveDepthwise(x, weight, w, groupOut, out);
        if (activation != nullptr) {
            float* values = out.floats.data();
            concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(out.count()), 1 << 14,
                                                          [&](std::size_t first, std::size_t last) {
                                                              activation(values + first, values + first,
                                                                         static_cast<std::int64_t>(last - first));
                                                          });
        }
        return out;
    }
    const std::vector<float> bias = biasValues(arguments, outChannels);
    const std::int64_t patch = groupIn * w.taps();
    const std::int64_t inPlane = w.inVolume();
    const std::int64_t outPlane = w.outVolume();
    const bool direct = w.taps() == 1 && w.strideDepth == 1 && w.strideHeight == 1 && w.strideWidth == 1 && !w.hasPadding();
    if (!direct && unfoldsInBlocks(patch, outPlane, groupOut)) {
        convolveInBlocks(x, weight, w, groups, bias, activation, out);
        return out;
    }
    // From the tensor memory, which keeps freed large blocks: no page faults for it on the next prediction.
    FloatStorage columns(direct ? 0 : static_cast<std::size_t>(patch * outPlane));
    for (std::int64_t n = 0; n < x.shape[0]; ++n) {
        for (std::int64_t g = 0; g < groups; ++g) {
            const float* input = x.floats.data() + (n * inChannels + g * groupIn) * inPlane;
            float* target = out.floats.data() + (n * outChannels + g * groupOut) * outPlane;
            if (!direct) unfold(input, groupIn, w, columns.data());
            accelerate::gemm(false, false, groupOut, outPlane, patch, weight.floats.data() + g * groupOut * patch, patch,
                             direct ? input : columns.data(), outPlane, target, outPlane, 0.0f, true,
                             channelFinish(bias, activation, target, outPlane, g * groupOut));
        }
    }
    return out;
}

std::vector<Tensor> conv(const OpArguments& arguments) { return single(convolve(arguments, nullptr)); }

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

std::vector<Tensor> convGelu(const OpArguments& arguments) {
    const std::string mode = arguments.text("mode", "EXACT");
    if (mode == "EXACT") return single(convolve(arguments, accelerate::geluExact));
    if (mode == "TANH_APPROXIMATION") return single(convolve(arguments, accelerate::geluTanh));
    throw OpError(fmt::format("gelu mode '{}' cannot be joined to a convolution", mode));
}

void registerConvolutionOps(OpRegistry& registry) {
    registry.add("conv", conv);
    registry.add("conv_transpose", convTranspose);
}

}  // namespace platform::coreml
