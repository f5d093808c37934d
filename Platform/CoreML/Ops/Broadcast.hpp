#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/MIL/Tensor.hpp"
#include "Platform/CoreML/Ops/OpArguments.hpp"

namespace platform::coreml {

// The shape two operands broadcast to, numpy style; fails when they do not.
Shape broadcastShapes(const Shape& a, const Shape& b);

// Strides of `shape` seen as `outputShape` after broadcasting: 0 along
// dimensions the operand repeats.
std::vector<std::int64_t> broadcastStrides(const Shape& shape, const Shape& outputShape);

// Where row `row` of `shape` (a run along its last dimension) starts in an
// operand broadcast to it with `strides`.
inline std::int64_t broadcastRowOffset(std::size_t row, const Shape& shape, const std::vector<std::int64_t>& strides) {
    std::int64_t offset = 0;
    auto remaining = static_cast<std::int64_t>(row);
    for (std::size_t d = shape.empty() ? 0 : shape.size() - 1; d-- > 0;) {
        offset += remaining % shape[d] * strides[d];
        remaining /= shape[d];
    }
    return offset;
}

// Elements per parallel chunk for cheap per-element work.
constexpr std::size_t elementwiseGrain = 1 << 14;

// out[i] = f(a[...], b[...]) over the broadcast shape. Rows of the innermost
// dimension are spread over the thread pool; within a row the operands
// advance by 0 or 1, so the loop stays tight.
template <typename Out, typename A, typename B, typename F>
void broadcastBinary(const Shape& outputShape, const Shape& aShape, const A* a, const Shape& bShape, const B* b,
                     Out* out, F f) {
    const std::int64_t total = elementCount(outputShape);
    if (total == 0) return;
    const std::size_t rank = outputShape.size();
    const std::vector<std::int64_t> aStrides = broadcastStrides(aShape, outputShape);
    const std::vector<std::int64_t> bStrides = broadcastStrides(bShape, outputShape);
    const std::int64_t inner = rank == 0 ? 1 : outputShape[rank - 1];
    const std::int64_t aStep = rank == 0 ? 0 : aStrides[rank - 1];
    const std::int64_t bStep = rank == 0 ? 0 : bStrides[rank - 1];
    const std::int64_t rows = total / inner;
    const std::size_t grain = static_cast<std::size_t>(std::max<std::int64_t>(1, static_cast<std::int64_t>(elementwiseGrain) / inner));
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(rows), grain, [&](std::size_t first, std::size_t last) {
        for (std::size_t row = first; row < last; ++row) {
            Out* target = out + static_cast<std::int64_t>(row) * inner;
            const A* aRow = a + broadcastRowOffset(row, outputShape, aStrides);
            const B* bRow = b + broadcastRowOffset(row, outputShape, bStrides);
            if (aStep == 1 && bStep == 1) {
                for (std::int64_t j = 0; j < inner; ++j) target[j] = f(aRow[j], bRow[j]);
            } else if (aStep == 1) {
                const B bValue = bRow[0];
                for (std::int64_t j = 0; j < inner; ++j) target[j] = f(aRow[j], bValue);
            } else if (bStep == 1) {
                const A aValue = aRow[0];
                for (std::int64_t j = 0; j < inner; ++j) target[j] = f(aValue, bRow[j]);
            } else {
                for (std::int64_t j = 0; j < inner; ++j) target[j] = f(aRow[0], bRow[0]);
            }
        }
    });
}

// out[i] = f(in[i]) over contiguous data, in parallel chunks.
template <typename Out, typename In, typename F>
void mapElements(std::int64_t count, const In* in, Out* out, F f) {
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(count), elementwiseGrain,
                                                  [&](std::size_t first, std::size_t last) {
                                                      for (std::size_t i = first; i < last; ++i) out[i] = f(in[i]);
                                                  });
}

}  // namespace platform::coreml
