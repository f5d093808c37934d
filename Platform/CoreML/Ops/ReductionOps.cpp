#include "Platform/CoreML/Ops/ReductionOps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"

namespace platform::coreml {

namespace {

// The reduced axes (every axis when none are given) are moved last so each
// output element reduces one contiguous run.
struct Runs {
    Tensor values;
    std::int64_t length = 1;
    Shape shape;  // the output shape
};

Runs gatherRuns(const Tensor& x, std::vector<int> axes, bool keepDims) {
    std::sort(axes.begin(), axes.end());
    axes.erase(std::unique(axes.begin(), axes.end()), axes.end());
    std::vector<int> perm;
    Runs runs;
    for (int d = 0; d < x.rank(); ++d) {
        const bool reduced = std::binary_search(axes.begin(), axes.end(), d);
        if (!reduced) perm.push_back(d);
        if (!reduced) runs.shape.push_back(x.shape[static_cast<std::size_t>(d)]);
        if (reduced && keepDims) runs.shape.push_back(1);
    }
    for (int axis : axes) {
        perm.push_back(axis);
        runs.length *= x.shape[static_cast<std::size_t>(axis)];
    }
    runs.values = permute(x, perm);
    if (!runs.values.isFloat()) {
        runs.values.floats.assign(runs.values.ints.begin(), runs.values.ints.end());
        runs.values.ints.clear();
    }
    return runs;
}

std::vector<int> reducedAxes(const OpArguments& arguments, int rank) {
    std::vector<int> axes;
    if (arguments.has("axes")) {
        for (std::int64_t axis : arguments.integers("axes")) axes.push_back(normalizeAxis(axis, rank));
    } else {
        for (int d = 0; d < rank; ++d) axes.push_back(d);
    }
    return axes;
}

template <typename Reduce>
std::vector<Tensor> reduction(const OpArguments& arguments, Reduce reduce) {
    const Tensor& x = arguments.tensor("x");
    Runs runs = gatherRuns(x, reducedAxes(arguments, x.rank()), arguments.flag("keep_dims", false));
    const std::int64_t count = elementCount(runs.shape);
    Tensor out = Tensor::makeFloat(x.isFloat() ? x.type : ElementType::fp32, runs.shape);
    for (std::int64_t i = 0; i < count; ++i) {
        out.floats[static_cast<std::size_t>(i)] = reduce(runs.values.floats.data() + i * runs.length, runs.length);
    }
    if (!x.isFloat()) {
        // Integer inputs give integer results, as the program declares them.
        Tensor ints = Tensor::makeInt(x.type, out.shape);
        for (std::size_t i = 0; i < out.floats.size(); ++i) {
            ints.ints[i] = static_cast<std::int32_t>(std::clamp<double>(out.floats[i], INT32_MIN, INT32_MAX));
        }
        return single(std::move(ints));
    }
    return single(std::move(out));
}

float sumOf(const float* v, std::int64_t n) {
    double total = 0;
    for (std::int64_t i = 0; i < n; ++i) total += v[i];
    return static_cast<float>(total);
}

std::vector<Tensor> reduceSum(const OpArguments& a) { return reduction(a, sumOf); }
std::vector<Tensor> reduceMean(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) { return n == 0 ? NAN : sumOf(v, n) / static_cast<float>(n); });
}
std::vector<Tensor> reduceMax(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) { return n == 0 ? -INFINITY : *std::max_element(v, v + n); });
}
std::vector<Tensor> reduceMin(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) { return n == 0 ? INFINITY : *std::min_element(v, v + n); });
}
std::vector<Tensor> reduceProd(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) {
        double total = 1;
        for (std::int64_t i = 0; i < n; ++i) total *= v[i];
        return static_cast<float>(total);
    });
}
std::vector<Tensor> reduceL2Norm(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) {
        double total = 0;
        for (std::int64_t i = 0; i < n; ++i) total += static_cast<double>(v[i]) * v[i];
        return static_cast<float>(std::sqrt(total));
    });
}
std::vector<Tensor> reduceL1Norm(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) {
        double total = 0;
        for (std::int64_t i = 0; i < n; ++i) total += std::fabs(v[i]);
        return static_cast<float>(total);
    });
}
std::vector<Tensor> reduceSumSquare(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) {
        double total = 0;
        for (std::int64_t i = 0; i < n; ++i) total += static_cast<double>(v[i]) * v[i];
        return static_cast<float>(total);
    });
}
std::vector<Tensor> reduceLogSum(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) { return static_cast<float>(std::log(static_cast<double>(sumOf(v, n)))); });
}
std::vector<Tensor> reduceLogSumExp(const OpArguments& a) {
    return reduction(a, [](const float* v, std::int64_t n) {
        if (n == 0) return -INFINITY;
        const float largest = *std::max_element(v, v + n);
        if (std::isinf(largest)) return largest;
        double total = 0;
        for (std::int64_t i = 0; i < n; ++i) total += std::exp(static_cast<double>(v[i] - largest));
        return static_cast<float>(largest + std::log(total));
    });
}

// The index of the first largest (smallest) value along one axis.
template <typename Better>
std::vector<Tensor> argReduction(const OpArguments& arguments, Better better) {
    const Tensor& x = arguments.tensor("x");
    const int axis = normalizeAxis(arguments.integer("axis", -1), x.rank());
    Runs runs = gatherRuns(x, {axis}, arguments.flag("keep_dims", false));
    Tensor out = Tensor::makeInt(ElementType::int32, runs.shape);
    for (std::size_t i = 0; i < out.ints.size(); ++i) {
        const float* v = runs.values.floats.data() + static_cast<std::int64_t>(i) * runs.length;
        std::int64_t best = 0;
        for (std::int64_t k = 1; k < runs.length; ++k) {
            if (better(v[k], v[best])) best = k;
        }
        out.ints[i] = static_cast<std::int32_t>(best);
    }
    return single(std::move(out));
}

std::vector<Tensor> reduceArgmax(const OpArguments& a) { return argReduction(a, [](float x, float y) { return x > y; }); }
std::vector<Tensor> reduceArgmin(const OpArguments& a) { return argReduction(a, [](float x, float y) { return x < y; }); }

}  // namespace

void registerReductionOps(OpRegistry& registry) {
    registry.add("reduce_sum", reduceSum);
    registry.add("reduce_mean", reduceMean);
    registry.add("reduce_max", reduceMax);
    registry.add("reduce_min", reduceMin);
    registry.add("reduce_prod", reduceProd);
    registry.add("reduce_l2_norm", reduceL2Norm);
    registry.add("reduce_log_sum_exp", reduceLogSumExp);
    registry.add("reduce_l1_norm", reduceL1Norm);
    registry.add("reduce_sum_square", reduceSumSquare);
    registry.add("reduce_log_sum", reduceLogSum);
    registry.add("reduce_argmax", reduceArgmax);
    registry.add("reduce_argmin", reduceArgmin);
}

}  // namespace platform::coreml
