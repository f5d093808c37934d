#include "Platform/CoreML/Ops/ConvolutionWindow.hpp"

#include <fmt/format.h>

namespace platform::coreml {

namespace {

struct Axis {
    std::int64_t in, kernel, stride, dilation, before = 0, after = 0, out = 0;
};

void place(Axis& axis, const std::string& padType, bool transposed, bool ceilMode) {
    const std::int64_t span = axis.dilation * (axis.kernel - 1) + 1;
    if (padType == "same" || padType == "same_lower") {
        axis.out = transposed ? axis.in * axis.stride : (axis.in + axis.stride - 1) / axis.stride;
        const std::int64_t needed = transposed ? (axis.in - 1) * axis.stride + span - axis.out
                                               : (axis.out - 1) * axis.stride + span - axis.in;
        const std::int64_t total = std::max<std::int64_t>(0, needed);
        axis.before = padType == "same" ? total / 2 : (total + 1) / 2;
        axis.after = total - axis.before;
        return;
    }
    if (padType == "valid") axis.before = axis.after = 0;
    if (transposed) {
        axis.out = (axis.in - 1) * axis.stride + span - axis.before - axis.after;
        return;
    }
    const std::int64_t room = axis.in + axis.before + axis.after - span;
    if (room < 0) throw OpError("the kernel is larger than the padded input");
    axis.out = (ceilMode ? (room + axis.stride - 1) / axis.stride : room / axis.stride) + 1;
    // A last window that would start in the trailing padding is dropped.
    if (ceilMode && (axis.out - 1) * axis.stride >= axis.in + axis.before) --axis.out;
}

}  // namespace

ConvolutionWindow convolutionWindow(const OpArguments& arguments, const Shape& spatial, const Shape& kernel,
                                    bool transposed, bool ceilMode) {
    const std::size_t rank = spatial.size();
    if (rank < 1 || rank > 3 || kernel.size() != rank) {
        throw OpError(fmt::format("only one to three spatial dimensions are supported, not {}", rank));
    }
    const std::vector<std::int64_t> strides = arguments.integers("strides", std::vector<std::int64_t>(rank, 1));
    const std::vector<std::int64_t> dilations = arguments.integers("dilations", std::vector<std::int64_t>(rank, 1));
    const std::string padType = arguments.text("pad_type", "valid");
    const std::vector<std::int64_t> pad = arguments.integers("pad", std::vector<std::int64_t>(2 * rank, 0));
    if (strides.size() != rank || dilations.size() != rank || pad.size() != 2 * rank) {
        throw OpError("strides, dilations and pad do not match the spatial rank");
    }
    if (padType != "valid" && padType != "same" && padType != "same_lower" && padType != "custom") {
        throw OpError(fmt::format("unknown pad_type '{}'", padType));
    }
    std::vector<Axis> axes;
    for (std::size_t d = 0; d < rank; ++d) {
        if (strides[d] < 1 || dilations[d] < 1 || kernel[d] < 1) throw OpError("strides, dilations and kernel sizes must be positive");
        Axis axis{spatial[d], kernel[d], strides[d], dilations[d]};
        if (padType == "custom") {
            axis.before = pad[2 * d];
            axis.after = pad[2 * d + 1];
        }
        place(axis, padType, transposed, ceilMode);
        if (axis.out < 0) throw OpError("the padding leaves no output");
        axes.push_back(axis);
    }
    while (axes.size() < 3) axes.insert(axes.begin(), Axis{1, 1, 1, 1, 0, 0, 1});
    ConvolutionWindow window;
    window.inDepth = axes[0].in;
    window.inHeight = axes[1].in;
    window.inWidth = axes[2].in;
    window.kernelDepth = axes[0].kernel;
    window.kernelHeight = axes[1].kernel;
    window.kernelWidth = axes[2].kernel;
    window.strideDepth = axes[0].stride;
    window.strideHeight = axes[1].stride;
    window.strideWidth = axes[2].stride;
    window.dilationDepth = axes[0].dilation;
    window.dilationHeight = axes[1].dilation;
    window.dilationWidth = axes[2].dilation;
    window.padFront = axes[0].before;
    window.padBack = axes[0].after;
    window.padTop = axes[1].before;
    window.padBottom = axes[1].after;
    window.padLeft = axes[2].before;
    window.padRight = axes[2].after;
    window.outDepth = axes[0].out;
    window.outHeight = axes[1].out;
    window.outWidth = axes[2].out;
    return window;
}

Shape windowOutputShape(const Shape& x, std::int64_t channels, const ConvolutionWindow& window) {
    Shape shape{x[0], channels};
    if (x.size() == 5) shape.push_back(window.outDepth);
    if (x.size() >= 4) shape.push_back(window.outHeight);
    shape.push_back(window.outWidth);
    return shape;
}

}  // namespace platform::coreml
