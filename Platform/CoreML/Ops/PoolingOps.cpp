#include "Platform/CoreML/Ops/PoolingOps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/ConvolutionWindow.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

enum class Pooling { maximum, average, l2 };

struct WindowSum {
    float largest = -std::numeric_limits<float>::infinity();
    double total = 0;
    double squares = 0;
    std::int64_t inside = 0;   // input positions under the window
    std::int64_t covered = 0;  // those and the padding under it
};

WindowSum sumWindow(const float* in, const ConvolutionWindow& w, std::int64_t od, std::int64_t oh, std::int64_t ow) {
    WindowSum sum;
    for (std::int64_t k = 0; k < w.kernelDepth; ++k) {
        const std::int64_t id = od * w.strideDepth - w.padFront + k;
        for (std::int64_t i = 0; i < w.kernelHeight; ++i) {
            const std::int64_t ih = oh * w.strideHeight - w.padTop + i;
            for (std::int64_t j = 0; j < w.kernelWidth; ++j) {
                const std::int64_t iw = ow * w.strideWidth - w.padLeft + j;
                // Positions past the padded input (ceil mode) count for nothing.
                if (id < w.inDepth + w.padBack && ih < w.inHeight + w.padBottom && iw < w.inWidth + w.padRight) ++sum.covered;
                if (id < 0 || id >= w.inDepth || ih < 0 || ih >= w.inHeight || iw < 0 || iw >= w.inWidth) continue;
                const float v = in[(id * w.inHeight + ih) * w.inWidth + iw];
                sum.largest = std::max(sum.largest, v);
                sum.total += v;
                sum.squares += static_cast<double>(v) * v;
                ++sum.inside;
            }
        }
    }
    return sum;
}

std::vector<Tensor> pool(const OpArguments& arguments, Pooling kind) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat() || x.rank() < 3 || x.rank() > 5) {
        throw OpError(fmt::format("pooling needs a floating-point [N, C, spatial...] input with 1 to 3 spatial dimensions, not {}",
                                  shapeText(x.shape)));
    }
    const Shape spatial(x.shape.begin() + 2, x.shape.end());
    const Shape kernel = arguments.integers("kernel_sizes");
    const ConvolutionWindow w = convolutionWindow(arguments, spatial, kernel, false, arguments.flag("ceil_mode", false));
    const bool excludePadding = arguments.flag("exclude_padding_from_average", false);
    Tensor out = Tensor::makeFloat(x.type, windowOutputShape(x.shape, x.shape[1], w));
    const std::int64_t planes = x.shape[0] * x.shape[1];
    for (std::int64_t p = 0; p < planes; ++p) {
        const float* in = x.floats.data() + p * w.inVolume();
        float* target = out.floats.data() + p * w.outVolume();
        for (std::int64_t od = 0; od < w.outDepth; ++od) {
            for (std::int64_t oh = 0; oh < w.outHeight; ++oh) {
                for (std::int64_t ow = 0; ow < w.outWidth; ++ow) {
                    const WindowSum sum = sumWindow(in, w, od, oh, ow);
                    const std::int64_t divisor = excludePadding ? sum.inside : sum.covered;
                    float value = sum.largest;
                    if (kind == Pooling::average) value = static_cast<float>(divisor ? sum.total / static_cast<double>(divisor) : 0.0);
                    if (kind == Pooling::l2) value = static_cast<float>(std::sqrt(sum.squares));
                    target[(od * w.outHeight + oh) * w.outWidth + ow] = value;
                }
            }
        }
    }
    return single(std::move(out));
}

std::vector<Tensor> avgPool(const OpArguments& a) { return pool(a, Pooling::average); }
std::vector<Tensor> maxPool(const OpArguments& a) { return pool(a, Pooling::maximum); }
std::vector<Tensor> l2Pool(const OpArguments& a) { return pool(a, Pooling::l2); }

}  // namespace

void registerPoolingOps(OpRegistry& registry) {
    registry.add("avg_pool", avgPool);
    registry.add("max_pool", maxPool);
    registry.add("l2_pool", l2Pool);
}

}  // namespace platform::coreml
