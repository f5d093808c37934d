#include "Platform/MLX/Ops/Sorting.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace platform::mlx {

namespace {

// Per row of `a` along `axis`, the positions in ascending order of value.
std::vector<std::uint32_t> sortedPositions(const MLXArray& moved, std::int64_t n) {
    const std::vector<double> values = detail::readVector<double>(moved);
    std::vector<std::uint32_t> order(values.size());
    const std::int64_t rows = n == 0 ? 0 : moved.size() / n;
    for (std::int64_t row = 0; row < rows; ++row) {
        std::uint32_t* positions = order.data() + row * n;
        const double* v = values.data() + row * n;
        std::iota(positions, positions + n, 0u);
        std::stable_sort(positions, positions + n, [v](std::uint32_t x, std::uint32_t y) { return v[x] < v[y]; });
    }
    return order;
}

}  // namespace

MLXArray argsort(const MLXArray& a, int axis) {
    const int at = normalizeAxis(axis, a.ndim(), "argsort");
    const MLXArray moved = moveaxis(a, at, -1);
    const std::vector<std::uint32_t> order = sortedPositions(moved, a.shape()[at]);
    const MLXArray positions = MLXArray(order, moved.shape());
    return moveaxis(positions, -1, at).contiguous();
}

MLXArray sort(const MLXArray& a, int axis) { return takeAlongAxis(a, argsort(a, axis), axis); }

MLXArray topk(const MLXArray& a, int k, int axis) {
    const int at = normalizeAxis(axis, a.ndim(), "topk");
    const std::int64_t n = a.shape()[at];
    if (k < 0 || k > n) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("topk: k = {} is outside an axis of size {}", k, n));
    }
    const MLXArray largest = sliceAxis(sort(a, at), at, n - k, n);
    std::vector<std::int32_t> reversed(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) reversed[i] = k - 1 - i;
    return take(largest, MLXArray(reversed, {k}), at);
}

}  // namespace platform::mlx
