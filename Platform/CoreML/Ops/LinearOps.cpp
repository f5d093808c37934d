#include "Platform/CoreML/Ops/LinearOps.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "Platform/Concurrency/ThreadPool.hpp"
#include "Platform/CoreML/Ops/Broadcast.hpp"
#include "Platform/Accelerate/Dot.hpp"
#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"

namespace platform::coreml {

namespace {

const Tensor& floatArgument(const OpArguments& arguments, const std::string& name) {
    const Tensor& value = arguments.tensor(name);
    if (!value.isFloat()) throw OpError(fmt::format("'{}' must hold floating-point values", name));
    return value;
}

using Activation = void (*)(const float* in, float* out, std::int64_t count);

// x·weightᵀ + bias, then `activation` (if any), both applied to each tile of
// the product by the thread that computed it.
Tensor linearProduct(const OpArguments& arguments, Activation activation) {
    const Tensor& x = floatArgument(arguments, "x");
    const Tensor& weight = arguments.tensor("weight");
    if (!weight.isFloat()) throw OpError("'weight' must hold floating-point values");
    const Tensor* bias = arguments.optionalTensor("bias");
    if (weight.rank() != 2 || x.rank() < 1 || x.shape.back() != weight.shape[1]) {
        throw OpError(fmt::format("x {} and weight {} do not fit", shapeText(x.shape), shapeText(weight.shape)));
    }
    const std::int64_t k = weight.shape[1];
    const std::int64_t n = weight.shape[0];
    const std::int64_t m = k == 0 ? 0 : x.count() / k;
    if (bias != nullptr && bias->count() != n) throw OpError(fmt::format("bias has {} values for {} outputs", bias->count(), n));
    Shape shape = x.shape;
    shape.back() = n;
    Tensor out = Tensor::makeUnfilled(x.type, shape);
    const std::vector<float> biasValues = bias != nullptr ? bias->toFloats() : std::vector<float>();
    float* result = out.floats.data();
    accelerate::TileFinish finish;
    if (bias != nullptr || activation != nullptr) {
        finish = [&](std::int64_t row, std::int64_t rowEnd, std::int64_t column, std::int64_t columnEnd) {
            for (std::int64_t i = row; i < rowEnd; ++i) {
                float* line = result + i * n + column;
                if (bias != nullptr) {
                    const float* values = biasValues.data() + column;
                    for (std::int64_t j = 0; j < columnEnd - column; ++j) line[j] += values[j];
                }
                if (activation != nullptr) activation(line, line, columnEnd - column);
            }
        };
    }
    if (weight.isHalves()) {
        accelerate::gemmHalfWeights(m, n, k, x.floats.data(), weight.halves.data(), result, 0.0f, finish);
    } else {
        accelerate::gemm(false, true, m, n, k, x.floats.data(), k, weight.floats.data(), k, result, n, 0.0f, true, finish);
    }
    return out;
}

std::vector<Tensor> linear(const OpArguments& arguments) { return single(linearProduct(arguments, nullptr)); }

// Batched product of [..., M, K] and [..., K, N] with broadcast batch dimensions.
Tensor batchedProduct(const Tensor& x, const Tensor& y, bool transposeX, bool transposeY) {
    Shape xShape = x.shape;
    Shape yShape = y.shape;
    const bool vectorX = xShape.size() == 1;
    const bool vectorY = yShape.size() == 1;
    if (vectorX) xShape.insert(xShape.begin(), 1);
    if (vectorY) yShape.push_back(1);
    if (xShape.size() < 2 || yShape.size() < 2) throw OpError("matmul needs tensors of rank 1 or more");
    const std::int64_t m = transposeX ? xShape[xShape.size() - 1] : xShape[xShape.size() - 2];
    const std::int64_t kx = transposeX ? xShape[xShape.size() - 2] : xShape[xShape.size() - 1];
    const std::int64_t ky = transposeY ? yShape[yShape.size() - 1] : yShape[yShape.size() - 2];
    const std::int64_t n = transposeY ? yShape[yShape.size() - 2] : yShape[yShape.size() - 1];
    if (kx != ky) throw OpError(fmt::format("shapes {} and {} do not multiply", shapeText(x.shape), shapeText(y.shape)));
    const Shape xBatch(xShape.begin(), xShape.end() - 2);
    const Shape yBatch(yShape.begin(), yShape.end() - 2);
    const Shape batch = broadcastShapes(xBatch, yBatch);
    const std::vector<std::int64_t> xStrides = broadcastStrides(xBatch, batch);
    const std::vector<std::int64_t> yStrides = broadcastStrides(yBatch, batch);
    Shape shape = batch;
    if (!vectorX) shape.push_back(m);
    if (!vectorY) shape.push_back(n);
    Tensor out = Tensor::makeUnfilled(x.type, shape);
    const std::int64_t batches = elementCount(batch);
    const std::int64_t xMatrix = xShape[xShape.size() - 2] * xShape[xShape.size() - 1];
    const std::int64_t yMatrix = yShape[yShape.size() - 2] * yShape[yShape.size() - 1];
    // Many products (attention heads) run one per thread; few run each split over the pool.
    const bool perThread = batches > static_cast<std::int64_t>(concurrency::ThreadPool::shared().workerCount());
    auto multiply = [&](std::int64_t b) {
        std::int64_t xOffset = 0;
        std::int64_t yOffset = 0;
        std::int64_t remaining = b;
        for (std::size_t d = batch.size(); d-- > 0;) {
            const std::int64_t index = remaining % batch[d];
            remaining /= batch[d];
            xOffset += index * xStrides[d];
            yOffset += index * yStrides[d];
        }
        const float* yMatrixStart = y.floats.data() + yOffset * yMatrix;
        if (m == 1 && perThread) {
            // One row (a decoder's query against a cache): y read once, never packed.
            accelerate::matrixVector(!transposeY, transposeY ? n : kx, transposeY ? kx : n, yMatrixStart, yShape.back(),
                                     x.floats.data() + xOffset * xMatrix, out.floats.data() + b * n);
            return;
        }
        accelerate::gemm(transposeX, transposeY, m, n, kx, x.floats.data() + xOffset * xMatrix, xShape.back(),
             yMatrixStart, yShape.back(), out.floats.data() + b * m * n, n, 0.0f, !perThread);
    };
    if (!perThread) {
        for (std::int64_t b = 0; b < batches; ++b) multiply(b);
        return out;
    }
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(batches), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) multiply(static_cast<std::int64_t>(b));
    });
    return out;
}

std::vector<Tensor> matmul(const OpArguments& arguments) {
    const Tensor& x = floatArgument(arguments, "x");
    const Tensor& y = floatArgument(arguments, "y");
    return single(batchedProduct(x, y, arguments.flag("transpose_x", false), arguments.flag("transpose_y", false)));
}

// Two operands, single letters, no ellipsis: the letters shared by both and
// the output are batches, those shared but dropped are summed over, and the
// rest stay as rows and columns of one batched matrix product.
std::vector<Tensor> einsum(const OpArguments& arguments) {
    const std::vector<const Tensor*> values = arguments.tensors("values");
    const std::string equation = arguments.text("equation", "");
    const std::size_t comma = equation.find(',');
    const std::size_t arrow = equation.find("->");
    if (values.size() != 2 || comma == std::string::npos || arrow == std::string::npos || arrow < comma) {
        throw OpError(fmt::format("einsum equation '{}' is not supported; it needs two operands and an output", equation));
    }
    const std::string left = equation.substr(0, comma);
    const std::string right = equation.substr(comma + 1, arrow - comma - 1);
    const std::string result = equation.substr(arrow + 2);
    const Tensor& a = *values[0];
    const Tensor& b = *values[1];
    if (!a.isFloat() || !b.isFloat()) throw OpError("einsum needs floating-point operands");
    if (static_cast<int>(left.size()) != a.rank() || static_cast<int>(right.size()) != b.rank()) {
        throw OpError(fmt::format("einsum equation '{}' does not match ranks {} and {}", equation, a.rank(), b.rank()));
    }
    std::map<char, std::int64_t> sizes;
    auto record = [&](const std::string& letters, const Tensor& tensor) {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const auto [entry, added] = sizes.emplace(letters[i], tensor.shape[i]);
            if (!added && entry->second != tensor.shape[i]) {
                throw OpError(fmt::format("einsum index '{}' has sizes {} and {}", letters[i], entry->second, tensor.shape[i]));
            }
        }
    };
    record(left, a);
    record(right, b);
    const auto in = [](const std::string& letters, char c) { return letters.find(c) != std::string::npos; };
    std::string batch, rows, columns, summed;
    for (char c : left) {
        if (std::count(left.begin(), left.end(), c) > 1) throw OpError("einsum cannot repeat an index in one operand");
        if (in(right, c) && in(result, c)) batch += c;
        else if (in(right, c)) summed += c;
        else if (in(result, c)) rows += c;
        else throw OpError(fmt::format("einsum index '{}' appears in one operand only", c));
    }
    for (char c : right) {
        if (std::count(right.begin(), right.end(), c) > 1) throw OpError("einsum cannot repeat an index in one operand");
        if (!in(left, c)) {
            if (!in(result, c)) throw OpError(fmt::format("einsum index '{}' appears in one operand only", c));
            columns += c;
        }
    }
    auto order = [](const std::string& from, const std::string& letters) {
        std::vector<int> perm;
        for (char c : letters) perm.push_back(static_cast<int>(from.find(c)));
        return perm;
    };
    auto product = [&](const std::string& letters) {
        std::int64_t total = 1;
        for (char c : letters) total *= sizes[c];
        return total;
    };
    Tensor aPermuted = permute(a, order(left, batch + rows + summed));
    Tensor bPermuted = permute(b, order(right, batch + summed + columns));
    aPermuted.shape = {product(batch), product(rows), product(summed)};
    bPermuted.shape = {product(batch), product(summed), product(columns)};
    Tensor joined = batchedProduct(aPermuted, bPermuted, false, false);
    const std::string joinedLetters = batch + rows + columns;
    joined.shape.clear();
    for (char c : joinedLetters) joined.shape.push_back(sizes[c]);
    if (joinedLetters.size() != result.size()) throw OpError(fmt::format("einsum output '{}' is not supported", result));
    return single(permute(joined, order(joinedLetters, result)));
}

}  // namespace

std::vector<Tensor> linearGelu(const OpArguments& arguments) {
    const std::string mode = arguments.text("mode", "EXACT");
    if (mode == "EXACT") return single(linearProduct(arguments, accelerate::geluExact));
    if (mode == "TANH_APPROXIMATION") return single(linearProduct(arguments, accelerate::geluTanh));
    throw OpError(fmt::format("gelu mode '{}' cannot be joined to a linear layer", mode));
}

void registerLinearOps(OpRegistry& registry) {
    registry.add("linear", linear);
    registry.add("matmul", matmul);
    registry.add("einsum", einsum);
}

}  // namespace platform::coreml
