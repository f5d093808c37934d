#include "Platform/MLX/Ops/Linalg.hpp"

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>


namespace platform::mlx {

namespace {

// A stack of float32 matrices as BLAS reads them: the last two axes are
// either row-major or column-major (then `transposed`), with any batch strides.
struct MatrixOperand {
    MLXArray array;
    bool transposed = false;
    std::int64_t leading = 0;
};

MatrixOperand asMatrixOperand(const MLXArray& x) {
    MLXArray a = x.dtype() == Dtype::float32 ? x : x.astype(Dtype::float32);
    const int n = a.ndim();
    const std::int64_t rows = a.shape()[n - 2];
    const std::int64_t cols = a.shape()[n - 1];
    const std::int64_t rowStride = a.strides()[n - 2];
    const std::int64_t colStride = a.strides()[n - 1];
    if ((colStride == 1 || cols == 1) && rowStride >= std::max<std::int64_t>(cols, 1)) {
        return {a, false, rowStride};
    }
    if ((rowStride == 1 || rows == 1) && colStride >= std::max<std::int64_t>(rows, 1)) {
        return {a, true, colStride};
    }
    const MLXArray copy = a.contiguous();
    return {copy, false, std::max<std::int64_t>(cols, 1)};
}

const float* basePointer(const MatrixOperand& operand) {
    return reinterpret_cast<const float*>(operand.array.storage()->data()) + operand.array.offset();
}

}  // namespace

MLXArray matmul(const MLXArray& a, const MLXArray& b) {
    if (a.ndim() == 0 || b.ndim() == 0) {
        throw MLXError(MLXError::Kind::shapeMismatch, "matmul: both operands need at least one dimension");
    }
    if (!isFloating(a.dtype()) || !isFloating(b.dtype())) {
        throw MLXError(MLXError::Kind::unsupportedType,
                       fmt::format("matmul: needs float arrays, not {} and {}", dtypeName(a.dtype()),
                                   dtypeName(b.dtype())));
    }
    const MLXArray left = a.ndim() == 1 ? expandDims(a, 0) : a;
    const MLXArray right = b.ndim() == 1 ? expandDims(b, 1) : b;
    const std::int64_t m = left.dim(-2);
    const std::int64_t k = left.dim(-1);
    const std::int64_t n = right.dim(-1);
    if (right.dim(-2) != k) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("matmul: shapes {} and {} do not fit (inner sizes {} and {})",
                                   shapeText(a.shape()), shapeText(b.shape()), k, right.dim(-2)));
    }
    const Shape leftBatch(left.shape().begin(), left.shape().end() - 2);
    const Shape rightBatch(right.shape().begin(), right.shape().end() - 2);
    const Shape batch = broadcastShapes(leftBatch, rightBatch);
    Shape leftFull = batch;
    leftFull.insert(leftFull.end(), {m, k});
    Shape rightFull = batch;
    rightFull.insert(rightFull.end(), {k, n});
    Shape outShape = batch;
    outShape.insert(outShape.end(), {m, n});

    const MatrixOperand lhs = asMatrixOperand(broadcastTo(left, leftFull));
    const MatrixOperand rhs = asMatrixOperand(broadcastTo(right, rightFull));
    const std::int64_t batchCount = shapeSize(batch);
    const Dtype type = promoteTypes(a.dtype(), b.dtype());

    MLXArray result = detail::makeFloatArray(outShape, type, [&](float* out) {
        const int nb = static_cast<int>(batch.size());
        // One product when every batch of the right operand is the same matrix
        // and the left batches stack into one row-major matrix.
        bool rightShared = true;
        for (int d = 0; d < nb; ++d) rightShared = rightShared && (rhs.array.strides()[d] == 0 || batch[d] == 1);
        if (rightShared && !lhs.transposed && lhs.array.isContiguous()) {
            accelerate::gemm(false, rhs.transposed, batchCount * m, n, k, basePointer(lhs), std::max<std::int64_t>(k, 1),
                         basePointer(rhs), rhs.leading, out, n);
            return;
        }
        for (std::int64_t index = 0; index < batchCount; ++index) {
            std::int64_t offsetA = 0;
            std::int64_t offsetB = 0;
            std::int64_t rest = index;
            for (int d = nb - 1; d >= 0; --d) {
                const std::int64_t position = rest % batch[d];
                rest /= batch[d];
                offsetA += position * lhs.array.strides()[d];
                offsetB += position * rhs.array.strides()[d];
            }
            accelerate::gemm(lhs.transposed, rhs.transposed, m, n, k, basePointer(lhs) + offsetA, lhs.leading,
                         basePointer(rhs) + offsetB, rhs.leading, out + index * m * n, n);
        }
    });
    if (a.ndim() == 1 && b.ndim() == 1) return reshape(result, {});
    if (a.ndim() == 1) return squeeze(result, {-2});
    if (b.ndim() == 1) return squeeze(result, {-1});
    return result;
}

MLXArray addmm(const MLXArray& c, const MLXArray& a, const MLXArray& b, float alpha, float beta) {
    const MLXArray product = matmul(a, b);
    const MLXArray scaled = alpha == 1.0f ? product : product * alpha;
    if (beta == 0.0f) return scaled;
    return add(scaled, beta == 1.0f ? c : c * beta);
}

}  // namespace platform::mlx
