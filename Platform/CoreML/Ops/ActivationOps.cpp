#include "Platform/CoreML/Ops/ActivationOps.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/AxisLayout.hpp"
#include "Platform/CoreML/Ops/Broadcast.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

template <typename F>
std::vector<Tensor> activation(const OpArguments& arguments, F f) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat()) throw OpError("it needs a floating-point input");
    Tensor fresh;
    Tensor& out = arguments.floatOutput(fresh, "x", x.type, x.shape);
    mapElements(x.count(), x.floats.data(), out.floats.data(), f);
    return single(std::move(out));
}

float sigmoidOf(float x) { return 1.0f / (1.0f + std::exp(-x)); }

std::vector<Tensor> relu(const OpArguments& a) { return activation(a, [](float x) { return x > 0 ? x : 0.0f; }); }
std::vector<Tensor> sigmoid(const OpArguments& a) { return activation(a, sigmoidOf); }
std::vector<Tensor> silu(const OpArguments& a) { return activation(a, [](float x) { return x * sigmoidOf(x); }); }
std::vector<Tensor> softplus(const OpArguments& a) {
    return activation(a, [](float x) { return std::max(x, 0.0f) + std::log1p(std::exp(-std::fabs(x))); });
}

std::vector<Tensor> gelu(const OpArguments& arguments) {
    const std::string mode = arguments.text("mode", "EXACT");
    if (mode == "EXACT") {
        return activation(arguments, [](float x) { return 0.5f * x * (1.0f + std::erf(x * 0.70710678118654752f)); });
    }
    if (mode == "TANH_APPROXIMATION") {
        return activation(arguments, [](float x) {
            return 0.5f * x * (1.0f + std::tanh(0.79788456080286536f * (x + 0.044715f * x * x * x)));
        });
    }
    if (mode == "SIGMOID_APPROXIMATION") return activation(arguments, [](float x) { return x * sigmoidOf(1.702f * x); });
    throw OpError(fmt::format("unknown gelu mode '{}'", mode));
}

std::vector<Tensor> softmax(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat()) throw OpError("it needs a floating-point input");
    const int axis = normalizeAxis(arguments.integer("axis", -1), x.rank());
    const AxisLayout layout = layoutAround(x.shape, axis);
    Tensor fresh;
    Tensor& out = arguments.floatOutput(fresh, "x", x.type, x.shape);
    const float* in = x.floats.data();
    float* result = out.floats.data();
    const std::size_t lanes = static_cast<std::size_t>(layout.outer * layout.inner);
    const std::size_t grain = static_cast<std::size_t>(std::max<std::int64_t>(1, 4096 / std::max<std::int64_t>(1, layout.axis)));
    concurrency::ThreadPool::shared().parallelFor(0, lanes, grain, [&](std::size_t first, std::size_t last) {
        for (std::size_t lane = first; lane < last; ++lane) {
            const std::int64_t o = static_cast<std::int64_t>(lane) / layout.inner;
            const std::int64_t i = static_cast<std::int64_t>(lane) % layout.inner;
            const std::int64_t base = o * layout.axis * layout.inner + i;
            float largest = -std::numeric_limits<float>::infinity();
            for (std::int64_t k = 0; k < layout.axis; ++k) largest = std::max(largest, in[base + k * layout.inner]);
            if (std::isinf(largest) && largest < 0) largest = 0;
            float total = 0;
            for (std::int64_t k = 0; k < layout.axis; ++k) {
                const float e = std::exp(in[base + k * layout.inner] - largest);
                result[base + k * layout.inner] = e;
                total += e;
            }
            const float scale = 1.0f / total;
            for (std::int64_t k = 0; k < layout.axis; ++k) result[base + k * layout.inner] *= scale;
        }
    });
    return single(std::move(out));
}

}  // namespace

void registerActivationOps(OpRegistry& registry) {
    registry.add("relu", relu);
    registry.add("sigmoid", sigmoid);
    registry.add("silu", silu);
    registry.add("softplus", softplus);
    registry.add("gelu", gelu);
    registry.add("softmax", softmax);
}

}  // namespace platform::coreml
