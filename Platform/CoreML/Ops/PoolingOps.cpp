#include "Platform/CoreML/Ops/PoolingOps.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/ConvolutionWindow.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

std::vector<Tensor> pool(const OpArguments& arguments, bool average) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat() || x.rank() < 3 || x.rank() > 4) {
        throw OpError(fmt::format("pooling needs a floating-point [N, C, W] or [N, C, H, W] input, not {}", shapeText(x.shape)));
    }
    const Shape spatial(x.shape.begin() + 2, x.shape.end());
    const Shape kernel = arguments.integers("kernel_sizes");
    const ConvolutionWindow w = convolutionWindow(arguments, spatial, kernel, false, arguments.flag("ceil_mode", false));
    const bool excludePadding = arguments.flag("exclude_padding_from_average", false);
    Shape shape{x.shape[0], x.shape[1]};
    if (x.rank() == 4) shape.push_back(w.outHeight);
    shape.push_back(w.outWidth);
    Tensor out = Tensor::makeFloat(x.type, shape);
    const std::int64_t planes = x.shape[0] * x.shape[1];
    for (std::int64_t p = 0; p < planes; ++p) {
        const float* in = x.floats.data() + p * w.inHeight * w.inWidth;
        float* target = out.floats.data() + p * w.outHeight * w.outWidth;
        for (std::int64_t oh = 0; oh < w.outHeight; ++oh) {
            for (std::int64_t ow = 0; ow < w.outWidth; ++ow) {
                float best = -std::numeric_limits<float>::infinity();
                double total = 0;
                std::int64_t inside = 0;
                std::int64_t covered = 0;
                for (std::int64_t i = 0; i < w.kernelHeight; ++i) {
                    const std::int64_t ih = oh * w.strideHeight - w.padTop + i;
                    for (std::int64_t j = 0; j < w.kernelWidth; ++j) {
                        const std::int64_t iw = ow * w.strideWidth - w.padLeft + j;
                        // Positions past the padded input (ceil mode) count for nothing.
                        if (ih < w.inHeight + w.padBottom && iw < w.inWidth + w.padRight) ++covered;
                        if (ih < 0 || ih >= w.inHeight || iw < 0 || iw >= w.inWidth) continue;
                        const float v = in[ih * w.inWidth + iw];
                        best = std::max(best, v);
                        total += v;
                        ++inside;
                    }
                }
                const std::int64_t divisor = excludePadding ? inside : covered;
                target[oh * w.outWidth + ow] = average ? static_cast<float>(divisor ? total / static_cast<double>(divisor) : 0.0) : best;
            }
        }
    }
    return single(std::move(out));
}

std::vector<Tensor> avgPool(const OpArguments& a) { return pool(a, true); }
std::vector<Tensor> maxPool(const OpArguments& a) { return pool(a, false); }

}  // namespace

void registerPoolingOps(OpRegistry& registry) {
    registry.add("avg_pool", avgPool);
    registry.add("max_pool", maxPool);
}

}  // namespace platform::coreml
