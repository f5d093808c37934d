#include "Platform/CoreML/Ops/NormalizationOps.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/Ops/AxisLayout.hpp"
#include "Platform/CoreML/Ops/Broadcast.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"

namespace platform::coreml {

namespace {

const Tensor& floatInput(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat()) throw OpError("it needs a floating-point input");
    return x;
}

std::vector<float> optionalValues(const OpArguments& arguments, const std::string& name, std::int64_t count, float fallback) {
    const Tensor* value = arguments.optionalTensor(name);
    if (value == nullptr) return std::vector<float>(static_cast<std::size_t>(count), fallback);
    if (value->count() != count) throw OpError(fmt::format("'{}' has {} values where {} are needed", name, value->count(), count));
    return value->toFloats();
}

// The mean of a run and the inverse of its standard deviation, summed in
// double precision in eight running sums, a shape the compiler vectorizes.
struct RunMoments {
    float mean;
    float inverseDeviation;
};

RunMoments momentsOf(const float* x, std::int64_t length, float epsilon) {
    constexpr int lanes = 8;
    double sums[lanes] = {};
    std::int64_t i = 0;
    for (; i + lanes <= length; i += lanes) {
        for (int lane = 0; lane < lanes; ++lane) sums[lane] += x[i + lane];
    }
    double total = 0;
    for (; i < length; ++i) total += x[i];
    for (double sum : sums) total += sum;
    const double mean = total / static_cast<double>(length);
    double squares[lanes] = {};
    for (i = 0; i + lanes <= length; i += lanes) {
        for (int lane = 0; lane < lanes; ++lane) squares[lane] += (x[i + lane] - mean) * (x[i + lane] - mean);
    }
    double variance = 0;
    for (; i < length; ++i) variance += (x[i] - mean) * (x[i] - mean);
    for (double square : squares) variance += square;
    variance /= static_cast<double>(length);
    return {static_cast<float>(mean), static_cast<float>(1.0 / std::sqrt(variance + epsilon))};
}

// Runs per parallel chunk: about 8192 values.
std::size_t runGrain(std::int64_t length) {
    return static_cast<std::size_t>(std::max<std::int64_t>(1, 8192 / std::max<std::int64_t>(1, length)));
}

// Normalizes each run of `length` contiguous values; `scale` and `shift`
// hold one value per position in the run (layer norm) or per run (instance
// norm, where `perRun` is set and runs are indexed modulo the channel count).
void normalizeRuns(const float* in, float* out, std::int64_t runs, std::int64_t length, float epsilon,
                   const std::vector<float>& scale, const std::vector<float>& shift, bool perRun) {
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(runs), runGrain(length), [&](std::size_t first, std::size_t last) {
        for (std::size_t run = first; run < last; ++run) {
            const float* x = in + static_cast<std::int64_t>(run) * length;
            float* y = out + static_cast<std::int64_t>(run) * length;
            const RunMoments moments = momentsOf(x, length, epsilon);
            if (perRun) {
                const std::size_t channel = run % scale.size();
                for (std::int64_t i = 0; i < length; ++i) {
                    y[i] = (x[i] - moments.mean) * moments.inverseDeviation * scale[channel] + shift[channel];
                }
            } else {
                for (std::int64_t i = 0; i < length; ++i) {
                    y[i] = (x[i] - moments.mean) * moments.inverseDeviation * scale[static_cast<std::size_t>(i)] +
                           shift[static_cast<std::size_t>(i)];
                }
            }
        }
    });
}

// The normalized axes are moved last (in ascending order) when they are not
// already the trailing ones, normalized as contiguous runs, and moved back.
std::vector<Tensor> layerNorm(const OpArguments& arguments) {
    const Tensor& x = floatInput(arguments);
    std::vector<std::int64_t> given = arguments.integers("axes", {});
    std::vector<int> axes;
    for (std::int64_t axis : given) axes.push_back(normalizeAxis(axis, x.rank()));
    std::sort(axes.begin(), axes.end());
    axes.erase(std::unique(axes.begin(), axes.end()), axes.end());
    std::vector<int> perm;
    for (int d = 0; d < x.rank(); ++d) {
        if (!std::binary_search(axes.begin(), axes.end(), d)) perm.push_back(d);
    }
    perm.insert(perm.end(), axes.begin(), axes.end());
    std::int64_t length = 1;
    for (int axis : axes) length *= x.shape[static_cast<std::size_t>(axis)];
    const std::vector<float> gamma = optionalValues(arguments, "gamma", length, 1.0f);
    const std::vector<float> beta = optionalValues(arguments, "beta", length, 0.0f);
    const float epsilon = arguments.number("epsilon", 1e-5f);
    std::vector<int> identity(perm.size());
    std::iota(identity.begin(), identity.end(), 0);
    const bool trailing = perm == identity;
    const Tensor moved = trailing ? Tensor() : permute(x, perm);
    const Tensor& source = trailing ? x : moved;
    Tensor fresh;
    Tensor& out = trailing ? arguments.floatOutput(fresh, "x", x.type, x.shape) : (fresh = Tensor::makeFloat(x.type, source.shape));
    const std::int64_t runs = length == 0 ? 0 : x.count() / length;
    normalizeRuns(source.floats.data(), out.floats.data(), runs, length, epsilon, gamma, beta, false);
    if (trailing) return single(std::move(out));
    std::vector<int> inverse(perm.size());
    for (std::size_t i = 0; i < perm.size(); ++i) inverse[static_cast<std::size_t>(perm[i])] = static_cast<int>(i);
    return single(permute(out, inverse));
}

std::vector<Tensor> instanceNorm(const OpArguments& arguments) {
    const Tensor& x = floatInput(arguments);
    if (x.rank() < 3) throw OpError("it needs a tensor of rank 3 or more");
    const std::int64_t channels = x.shape[1];
    const std::int64_t length = x.count() / std::max<std::int64_t>(1, x.shape[0] * channels);
    const std::vector<float> gamma = optionalValues(arguments, "gamma", channels, 1.0f);
    const std::vector<float> beta = optionalValues(arguments, "beta", channels, 0.0f);
    Tensor out = Tensor::makeFloat(x.type, x.shape);
    normalizeRuns(x.floats.data(), out.floats.data(), x.shape[0] * channels, length, arguments.number("epsilon", 1e-5f),
                  gamma, beta, true);
    return single(std::move(out));
}

std::vector<Tensor> batchNorm(const OpArguments& arguments) {
    const Tensor& x = floatInput(arguments);
    if (x.rank() < 2) throw OpError("it needs a tensor of rank 2 or more");
    const std::int64_t channels = x.shape[1];
    const std::vector<float> mean = optionalValues(arguments, "mean", channels, 0.0f);
    const std::vector<float> variance = optionalValues(arguments, "variance", channels, 1.0f);
    const std::vector<float> gamma = optionalValues(arguments, "gamma", channels, 1.0f);
    const std::vector<float> beta = optionalValues(arguments, "beta", channels, 0.0f);
    const float epsilon = arguments.number("epsilon", 1e-5f);
    const std::int64_t inner = x.count() / std::max<std::int64_t>(1, x.shape[0] * channels);
    Tensor out = Tensor::makeFloat(x.type, x.shape);
    for (std::int64_t n = 0; n < x.shape[0]; ++n) {
        for (std::int64_t c = 0; c < channels; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            const float scale = gamma[k] / std::sqrt(variance[k] + epsilon);
            const float shift = beta[k] - mean[k] * scale;
            const std::int64_t base = (n * channels + c) * inner;
            for (std::int64_t i = 0; i < inner; ++i) out.floats[static_cast<std::size_t>(base + i)] = x.floats[static_cast<std::size_t>(base + i)] * scale + shift;
        }
    }
    return single(std::move(out));
}

// x / sqrt(sum of squares + epsilon) over the last three dimensions (all of
// them for smaller ranks), or over `axes` when given.
std::vector<Tensor> l2Norm(const OpArguments& arguments) {
    const Tensor& x = floatInput(arguments);
    std::vector<int> axes;
    if (arguments.has("axes")) {
        for (std::int64_t axis : arguments.integers("axes")) axes.push_back(normalizeAxis(axis, x.rank()));
    } else {
        for (int d = std::max(0, x.rank() - 3); d < x.rank(); ++d) axes.push_back(d);
    }
    std::sort(axes.begin(), axes.end());
    axes.erase(std::unique(axes.begin(), axes.end()), axes.end());
    std::vector<int> perm;
    for (int d = 0; d < x.rank(); ++d) {
        if (!std::binary_search(axes.begin(), axes.end(), d)) perm.push_back(d);
    }
    perm.insert(perm.end(), axes.begin(), axes.end());
    std::int64_t length = 1;
    for (int axis : axes) length *= x.shape[static_cast<std::size_t>(axis)];
    const float epsilon = arguments.number("epsilon", 1e-6f);
    Tensor moved = permute(x, perm);
    const std::int64_t runs = length == 0 ? 0 : x.count() / length;
    for (std::int64_t run = 0; run < runs; ++run) {
        float* values = moved.floats.data() + run * length;
        double total = 0;
        for (std::int64_t i = 0; i < length; ++i) total += static_cast<double>(values[i]) * values[i];
        const float scale = static_cast<float>(1.0 / std::sqrt(total + epsilon));
        for (std::int64_t i = 0; i < length; ++i) values[i] *= scale;
    }
    std::vector<int> inverse(perm.size());
    for (std::size_t i = 0; i < perm.size(); ++i) inverse[static_cast<std::size_t>(perm[i])] = static_cast<int>(i);
    return single(permute(moved, inverse));
}

// Each value divided by (k + alpha / size · the sum of squares over `size`
// neighbouring channels around it)^beta, channels being axis 1.
std::vector<Tensor> localResponseNorm(const OpArguments& arguments) {
    const Tensor& x = floatInput(arguments);
    if (x.rank() < 3) throw OpError(fmt::format("it needs an input of rank 3 or more, not {}", x.rank()));
    const std::int64_t size = arguments.integer("size");
    if (size < 1) throw OpError(fmt::format("size must be positive, not {}", size));
    const float alpha = arguments.number("alpha", 1e-4f);
    const float beta = arguments.number("beta", 0.75f);
    const float k = arguments.number("k", 1.0f);
    const AxisLayout layout = layoutAround(x.shape, 1);
    const std::int64_t before = (size - 1) / 2;
    const std::int64_t after = size - 1 - before;
    Tensor out = Tensor::makeFloat(x.type, x.shape);
    for (std::int64_t o = 0; o < layout.outer; ++o) {
        for (std::int64_t c = 0; c < layout.axis; ++c) {
            for (std::int64_t i = 0; i < layout.inner; ++i) {
                double squares = 0;
                for (std::int64_t n = std::max<std::int64_t>(0, c - before); n <= std::min(layout.axis - 1, c + after); ++n) {
                    const float v = x.floats[static_cast<std::size_t>((o * layout.axis + n) * layout.inner + i)];
                    squares += static_cast<double>(v) * v;
                }
                const std::size_t at = static_cast<std::size_t>((o * layout.axis + c) * layout.inner + i);
                out.floats[at] = static_cast<float>(x.floats[at] / std::pow(k + alpha / static_cast<double>(size) * squares, beta));
            }
        }
    }
    return single(std::move(out));
}

}  // namespace

std::vector<Tensor> addLayerNorm(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& y = arguments.tensor("y");
    if (!x.isFloat() || !y.isFloat()) throw OpError("a sum and its layer norm need floating-point operands");
    const Shape shape = broadcastShapes(x.shape, y.shape);
    const std::int64_t length = shape.empty() ? 1 : shape.back();
    const std::vector<float> gamma = optionalValues(arguments, "gamma", length, 1.0f);
    const std::vector<float> beta = optionalValues(arguments, "beta", length, 0.0f);
    const float epsilon = arguments.number("epsilon", 1e-5f);
    Tensor freshSum;
    Tensor& sum = arguments.floatOutput(freshSum, x.shape == shape ? "x" : "y", x.type, shape);
    Tensor norm = Tensor::makeUnfilled(x.type, shape);
    const std::int64_t runs = length == 0 ? 0 : elementCount(shape) / length;
    float* sums = sum.floats.data();
    float* normalized = norm.floats.data();
    if (x.shape != shape || y.shape != shape) {
        broadcastBinary(shape, x.shape, x.floats.data(), y.shape, y.floats.data(), sums, [](float a, float b) { return a + b; });
        normalizeRuns(sums, normalized, runs, length, epsilon, gamma, beta, false);
    } else {
        const float* a = x.floats.data();
        const float* b = y.floats.data();
        concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(runs), runGrain(length), [&](std::size_t first, std::size_t last) {
            for (auto run = static_cast<std::int64_t>(first); run < static_cast<std::int64_t>(last); ++run) {
                const std::int64_t base = run * length;
                for (std::int64_t i = 0; i < length; ++i) sums[base + i] = a[base + i] + b[base + i];
                const RunMoments moments = momentsOf(sums + base, length, epsilon);
                for (std::int64_t i = 0; i < length; ++i) {
                    normalized[base + i] = (sums[base + i] - moments.mean) * moments.inverseDeviation *
                                               gamma[static_cast<std::size_t>(i)] + beta[static_cast<std::size_t>(i)];
                }
            }
        });
    }
    std::vector<Tensor> results;
    results.push_back(std::move(sum));
    results.push_back(std::move(norm));
    return results;
}

void registerNormalizationOps(OpRegistry& registry) {
    registry.add("layer_norm", layerNorm);
    registry.add("instance_norm", instanceNorm);
    registry.add("batch_norm", batchNorm);
    registry.add("l2_norm", l2Norm);
    registry.add("local_response_norm", localResponseNorm);
}

}  // namespace platform::coreml
