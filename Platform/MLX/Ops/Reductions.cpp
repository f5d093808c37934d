#include "Platform/MLX/Ops/Reductions.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <cmath>
#include <limits>
#include <numeric>

namespace platform::mlx {

namespace {

// `a` with the reduced axes moved last, as [outer, reduced] rows, and the
// shape of the result.
struct ReductionLayout {
    MLXArray rows;
    std::int64_t outer = 1;
    std::int64_t length = 1;
    Shape resultShape;
};

ReductionLayout layoutFor(const MLXArray& a, std::vector<int> axes, bool keepDims) {
    if (axes.empty()) {
        axes.resize(a.ndim());
        std::iota(axes.begin(), axes.end(), 0);
    }
    std::vector<bool> reduced(a.ndim(), false);
    for (int axis : axes) {
        const int at = normalizeAxis(axis, a.ndim(), "reduce");
        if (reduced[at]) throw MLXError(MLXError::Kind::invalidArgument, "reduce: an axis is repeated");
        reduced[at] = true;
    }
    ReductionLayout layout;
    std::vector<int> order;
    for (int i = 0; i < a.ndim(); ++i) {
        if (reduced[i]) {
            layout.length *= a.shape()[i];
            if (keepDims) layout.resultShape.push_back(1);
        } else {
            order.push_back(i);
            layout.outer *= a.shape()[i];
            layout.resultShape.push_back(a.shape()[i]);
        }
    }
    for (int i = 0; i < a.ndim(); ++i) {
        if (reduced[i]) order.push_back(i);
    }
    layout.rows = transpose(a, order);
    return layout;
}

template <class RowFn>
std::vector<double> reduceRows(const ReductionLayout& layout, RowFn rowFn) {
    const std::vector<double> values = detail::readVector<double>(layout.rows);
    std::vector<double> result(static_cast<std::size_t>(layout.outer));
    detail::forRange(layout.outer, layout.length, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t row = begin; row < end; ++row) {
            result[row] = rowFn(values.data() + row * layout.length, layout.length);
        }
    });
    return result;
}

Dtype sumType(Dtype dtype) { return isFloating(dtype) ? dtype : Dtype::int32; }

double rowSum(const double* row, std::int64_t n) {
    double total = 0;
    for (std::int64_t i = 0; i < n; ++i) total += row[i];
    return total;
}

void requireElements(const ReductionLayout& layout, const char* operation) {
    if (layout.length == 0) {
        throw MLXError(MLXError::Kind::invalidArgument, std::string(operation) + ": cannot reduce an empty axis");
    }
}

MLXArray reduceWith(const MLXArray& a, const std::vector<int>& axes, bool keepDims, Dtype type,
                    double (*rowFn)(const double*, std::int64_t), const char* operation, bool needsElements) {
    const ReductionLayout layout = layoutFor(a, axes, keepDims);
    if (needsElements) requireElements(layout, operation);
    const std::vector<double> values = reduceRows(layout, rowFn);
    return detail::arrayFromValues(values.data(), layout.resultShape, type);
}

double rowMean(const double* row, std::int64_t n) { return rowSum(row, n) / static_cast<double>(n); }

double rowVariance(const double* row, std::int64_t n) {
    const double m = rowMean(row, n);
    double total = 0;
    for (std::int64_t i = 0; i < n; ++i) total += (row[i] - m) * (row[i] - m);
    return total / static_cast<double>(n);
}

double rowMax(const double* row, std::int64_t n) {
    double best = row[0];
    for (std::int64_t i = 1; i < n; ++i) best = row[i] > best || std::isnan(row[i]) ? row[i] : best;
    return best;
}

double rowMin(const double* row, std::int64_t n) {
    double best = row[0];
    for (std::int64_t i = 1; i < n; ++i) best = row[i] < best || std::isnan(row[i]) ? row[i] : best;
    return best;
}

double rowLogSumExp(const double* row, std::int64_t n) {
    const double top = rowMax(row, n);
    if (std::isinf(top)) return top;
    double total = 0;
    for (std::int64_t i = 0; i < n; ++i) total += std::exp(row[i] - top);
    return top + std::log(total);
}

MLXArray argReduce(const MLXArray& a, int axis, bool keepDims, bool largest) {
    const ReductionLayout layout = layoutFor(a, {axis}, keepDims);
    requireElements(layout, largest ? "argmax" : "argmin");
    const std::vector<double> values = detail::readVector<double>(layout.rows);
    std::vector<std::uint32_t> result(static_cast<std::size_t>(layout.outer));
    for (std::int64_t row = 0; row < layout.outer; ++row) {
        const double* v = values.data() + row * layout.length;
        std::int64_t best = 0;
        for (std::int64_t i = 1; i < layout.length; ++i) {
            if (largest ? v[i] > v[best] : v[i] < v[best]) best = i;
        }
        result[row] = static_cast<std::uint32_t>(best);
    }
    return detail::arrayFromValues(result.data(), layout.resultShape, Dtype::uint32);
}

// f(row, out, n) on every row of `a` along `axis`, computed in float32.
template <class RowFn>
MLXArray transformRows(const MLXArray& a, int axis, Dtype type, RowFn rowFn) {
    const int at = normalizeAxis(axis, a.ndim(), "softmax");
    const MLXArray moved = moveaxis(a, at, -1);
    const detail::FloatBuffer in(moved);
    const std::int64_t n = a.shape()[at];
    const std::int64_t rows = n == 0 ? 0 : a.size() / n;
    MLXArray result = detail::makeFloatArray(moved.shape(), type, [&](float* out) {
        detail::forRange(rows, n * 4, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t row = begin; row < end; ++row) rowFn(in.data() + row * n, out + row * n, n);
        });
    });
    return moveaxis(result, -1, at).contiguous();
}

}  // namespace

MLXArray sum(const MLXArray& a, const std::vector<int>& axes, bool keepDims) {
    return reduceWith(a, axes, keepDims, sumType(a.dtype()), rowSum, "sum", false);
}
MLXArray sum(const MLXArray& a, int axis, bool keepDims) { return sum(a, std::vector<int>{axis}, keepDims); }
MLXArray sum(const MLXArray& a) { return sum(a, std::vector<int>{}); }

MLXArray mean(const MLXArray& a, const std::vector<int>& axes, bool keepDims) {
    return reduceWith(a, axes, keepDims, detail::floatResultType(a.dtype()), rowMean, "mean", true);
}
MLXArray mean(const MLXArray& a, int axis, bool keepDims) { return mean(a, std::vector<int>{axis}, keepDims); }
MLXArray mean(const MLXArray& a) { return mean(a, std::vector<int>{}); }

MLXArray variance(const MLXArray& a, const std::vector<int>& axes, bool keepDims) {
    return reduceWith(a, axes, keepDims, detail::floatResultType(a.dtype()), rowVariance, "variance", true);
}
MLXArray variance(const MLXArray& a, int axis, bool keepDims) {
    return variance(a, std::vector<int>{axis}, keepDims);
}

MLXArray max(const MLXArray& a, const std::vector<int>& axes, bool keepDims) {
    return reduceWith(a, axes, keepDims, a.dtype(), rowMax, "max", true);
}
MLXArray max(const MLXArray& a, int axis, bool keepDims) { return max(a, std::vector<int>{axis}, keepDims); }
MLXArray max(const MLXArray& a) { return max(a, std::vector<int>{}); }

MLXArray min(const MLXArray& a, const std::vector<int>& axes, bool keepDims) {
    return reduceWith(a, axes, keepDims, a.dtype(), rowMin, "min", true);
}
MLXArray min(const MLXArray& a, int axis, bool keepDims) { return min(a, std::vector<int>{axis}, keepDims); }
MLXArray min(const MLXArray& a) { return min(a, std::vector<int>{}); }

MLXArray logsumexp(const MLXArray& a, const std::vector<int>& axes, bool keepDims) {
    return reduceWith(a, axes, keepDims, detail::floatResultType(a.dtype()), rowLogSumExp, "logsumexp", true);
}
MLXArray logsumexp(const MLXArray& a, int axis, bool keepDims) {
    return logsumexp(a, std::vector<int>{axis}, keepDims);
}

MLXArray argmax(const MLXArray& a, int axis, bool keepDims) { return argReduce(a, axis, keepDims, true); }
MLXArray argmax(const MLXArray& a) { return argReduce(reshape(a, {-1}), 0, false, true); }
MLXArray argmin(const MLXArray& a, int axis, bool keepDims) { return argReduce(a, axis, keepDims, false); }

MLXArray softmax(const MLXArray& a, int axis) {
    return transformRows(a, axis, detail::floatResultType(a.dtype()), [](const float* in, float* out, std::int64_t n) {
        float top = -std::numeric_limits<float>::infinity();
        for (std::int64_t i = 0; i < n; ++i) top = std::max(top, in[i]);
        float total = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            out[i] = std::exp(in[i] - top);
            total += out[i];
        }
        for (std::int64_t i = 0; i < n; ++i) out[i] /= total;
    });
}

MLXArray logSoftmax(const MLXArray& a, int axis) {
    return transformRows(a, axis, detail::floatResultType(a.dtype()), [](const float* in, float* out, std::int64_t n) {
        float top = -std::numeric_limits<float>::infinity();
        for (std::int64_t i = 0; i < n; ++i) top = std::max(top, in[i]);
        double total = 0;
        for (std::int64_t i = 0; i < n; ++i) total += std::exp(static_cast<double>(in[i] - top));
        const float logTotal = static_cast<float>(std::log(total));
        for (std::int64_t i = 0; i < n; ++i) out[i] = in[i] - top - logTotal;
    });
}

MLXArray cumsum(const MLXArray& a, int axis, bool reverse, bool inclusive) {
    const int at = normalizeAxis(axis, a.ndim(), "cumsum");
    const MLXArray moved = moveaxis(a, at, -1);
    const std::vector<double> values = detail::readVector<double>(moved);
    std::vector<double> sums(values.size());
    const std::int64_t n = a.shape()[at];
    const std::int64_t rows = n == 0 ? 0 : a.size() / n;
    for (std::int64_t row = 0; row < rows; ++row) {
        double running = 0;
        for (std::int64_t step = 0; step < n; ++step) {
            const std::int64_t i = row * n + (reverse ? n - 1 - step : step);
            if (inclusive) running += values[i];
            sums[i] = running;
            if (!inclusive) running += values[i];
        }
    }
    const MLXArray result = detail::arrayFromValues(sums.data(), moved.shape(), sumType(a.dtype()));
    return moveaxis(result, -1, at).contiguous();
}

}  // namespace platform::mlx
