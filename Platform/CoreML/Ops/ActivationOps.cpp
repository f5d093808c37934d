#include "Platform/CoreML/Ops/ActivationOps.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>

#include <fmt/format.h>

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/Concurrency/ThreadPool.hpp"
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

// An activation whose loop runs in vectors (Platform/Accelerate/VectorMath).
std::vector<Tensor> vectorActivation(const OpArguments& arguments, void (*loop)(const float*, float*, std::int64_t)) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat()) throw OpError("it needs a floating-point input");
    Tensor fresh;
    Tensor& out = arguments.floatOutput(fresh, "x", x.type, x.shape);
    const float* in = x.floats.data();
    float* result = out.floats.data();
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(x.count()), elementwiseGrain,
                                                  [&](std::size_t first, std::size_t last) {
                                                      loop(in + first, result + first, static_cast<std::int64_t>(last - first));
                                                  });
    return single(std::move(out));
}

float sigmoidOf(float x) { return 1.0f / (1.0f + std::exp(-x)); }

std::vector<Tensor> relu(const OpArguments& a) { return activation(a, [](float x) { return x > 0 ? x : 0.0f; }); }
std::vector<Tensor> sigmoid(const OpArguments& a) { return activation(a, sigmoidOf); }
std::vector<Tensor> silu(const OpArguments& a) { return activation(a, [](float x) { return x * sigmoidOf(x); }); }
std::vector<Tensor> softplus(const OpArguments& a) {
    return activation(a, [](float x) { return std::max(x, 0.0f) + std::log1p(std::exp(-std::fabs(x))); });
}

std::vector<Tensor> relu6(const OpArguments& a) { return activation(a, [](float x) { return std::clamp(x, 0.0f, 6.0f); }); }
std::vector<Tensor> softsign(const OpArguments& a) { return activation(a, [](float x) { return x / (1.0f + std::fabs(x)); }); }

std::vector<Tensor> leakyRelu(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 0.01f);
    return activation(arguments, [alpha](float x) { return x >= 0 ? x : alpha * x; });
}

std::vector<Tensor> elu(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 1.0f);
    return activation(arguments, [alpha](float x) { return x > 0 ? x : alpha * std::expm1(x); });
}

std::vector<Tensor> clampedRelu(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 0.0f);
    const float beta = arguments.number("beta", 6.0f);
    return activation(arguments, [alpha, beta](float x) { return std::min(beta, x >= 0 ? x : alpha * x); });
}

std::vector<Tensor> thresholdedRelu(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 1.0f);
    return activation(arguments, [alpha](float x) { return x >= alpha ? x : 0.0f; });
}

std::vector<Tensor> linearActivation(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 1.0f);
    const float beta = arguments.number("beta", 0.0f);
    return activation(arguments, [alpha, beta](float x) { return alpha * x + beta; });
}

std::vector<Tensor> scaledTanh(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 1.0f);
    const float beta = arguments.number("beta", 1.0f);
    return activation(arguments, [alpha, beta](float x) { return alpha * std::tanh(beta * x); });
}

std::vector<Tensor> sigmoidHard(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 0.2f);
    const float beta = arguments.number("beta", 0.5f);
    return activation(arguments, [alpha, beta](float x) { return std::clamp(alpha * x + beta, 0.0f, 1.0f); });
}

// Parameters given per channel, the channel being axis 1 of a [batch, channel, ...] input.
template <typename F>
std::vector<Tensor> perChannel(const OpArguments& arguments, const std::vector<std::string>& names, F f) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat()) throw OpError("it needs a floating-point input");
    if (x.rank() < 3) throw OpError(fmt::format("it needs an input of rank 3 or more, not {}", x.rank()));
    const AxisLayout layout = layoutAround(x.shape, 1);
    std::vector<std::vector<float>> parameters;
    for (const std::string& name : names) {
        std::vector<float> values = arguments.tensor(name).toFloats();
        if (values.size() == 1) values.assign(static_cast<std::size_t>(layout.axis), values.front());
        if (static_cast<std::int64_t>(values.size()) != layout.axis) {
            throw OpError(fmt::format("'{}' holds {} values for {} channels", name, values.size(), layout.axis));
        }
        parameters.push_back(std::move(values));
    }
    Tensor fresh;
    Tensor& out = arguments.floatOutput(fresh, "x", x.type, x.shape);
    const std::int64_t total = x.count();
    for (std::int64_t i = 0; i < total; ++i) {
        const std::size_t channel = static_cast<std::size_t>((i / layout.inner) % layout.axis);
        out.floats[static_cast<std::size_t>(i)] = f(x.floats[static_cast<std::size_t>(i)], parameters, channel);
    }
    return single(std::move(out));
}

std::vector<Tensor> prelu(const OpArguments& arguments) {
    return perChannel(arguments, {"alpha"}, [](float x, const std::vector<std::vector<float>>& p, std::size_t c) {
        return x >= 0 ? x : p[0][c] * x;
    });
}

std::vector<Tensor> softplusParametric(const OpArguments& arguments) {
    return perChannel(arguments, {"alpha", "beta"}, [](float x, const std::vector<std::vector<float>>& p, std::size_t c) {
        const float scaled = p[1][c] * x;
        return p[0][c] * (std::max(scaled, 0.0f) + std::log1p(std::exp(-std::fabs(scaled))));
    });
}

std::vector<Tensor> gelu(const OpArguments& arguments) {
    const std::string mode = arguments.text("mode", "EXACT");
    if (mode == "EXACT") return vectorActivation(arguments, accelerate::geluExact);
    if (mode == "TANH_APPROXIMATION") return vectorActivation(arguments, accelerate::geluTanh);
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
    if (layout.inner == 1) {
        // Rows along the last axis: contiguous, so done in vectors.
        concurrency::ThreadPool::shared().parallelFor(0, lanes, grain, [&](std::size_t first, std::size_t last) {
            for (std::size_t lane = first; lane < last; ++lane) {
                const std::int64_t base = static_cast<std::int64_t>(lane) * layout.axis;
                if (result != in) std::copy(in + base, in + base + layout.axis, result + base);
                accelerate::softmaxRow(result + base, layout.axis);
            }
        });
        return single(std::move(out));
    }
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
    registry.add("relu6", relu6);
    registry.add("softsign", softsign);
    registry.add("leaky_relu", leakyRelu);
    registry.add("elu", elu);
    registry.add("clamped_relu", clampedRelu);
    registry.add("thresholded_relu", thresholdedRelu);
    registry.add("linear_activation", linearActivation);
    registry.add("scaled_tanh", scaledTanh);
    registry.add("sigmoid_hard", sigmoidHard);
    registry.add("prelu", prelu);
    registry.add("softplus_parametric", softplusParametric);
}

}  // namespace platform::coreml
