#include "Platform/CoreML/Ops/Permute.hpp"

#include <numeric>

#include "Platform/Concurrency/ThreadPool.hpp"

namespace platform::coreml {

namespace {

template <typename T>
void permuteData(const T* in, T* out, const Shape& outShape, const std::vector<std::int64_t>& inStrides) {
    const std::size_t rank = outShape.size();
    const std::int64_t total = elementCount(outShape);
    if (total == 0) return;
    const std::int64_t inner = rank == 0 ? 1 : outShape[rank - 1];
    const std::int64_t innerStride = rank == 0 ? 0 : inStrides[rank - 1];
    const std::int64_t rows = total / inner;
    const std::size_t grain = static_cast<std::size_t>(std::max<std::int64_t>(1, 16384 / inner));
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(rows), grain, [&](std::size_t first, std::size_t last) {
        for (std::size_t row = first; row < last; ++row) {
            std::int64_t offset = 0;
            std::int64_t remaining = static_cast<std::int64_t>(row);
            for (std::size_t d = rank > 0 ? rank - 1 : 0; d-- > 0;) {
                offset += (remaining % outShape[d]) * inStrides[d];
                remaining /= outShape[d];
            }
            T* target = out + static_cast<std::int64_t>(row) * inner;
            for (std::int64_t j = 0; j < inner; ++j) target[j] = in[offset + j * innerStride];
        }
    });
}

}  // namespace

std::vector<std::int64_t> rowMajorStrides(const Shape& shape) {
    std::vector<std::int64_t> strides(shape.size());
    std::int64_t running = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        strides[i] = running;
        running *= shape[i];
    }
    return strides;
}

Tensor permute(const Tensor& tensor, const std::vector<int>& perm) {
    const std::vector<std::int64_t> strides = rowMajorStrides(tensor.shape);
    Shape outShape(perm.size());
    std::vector<std::int64_t> inStrides(perm.size());
    for (std::size_t i = 0; i < perm.size(); ++i) {
        outShape[i] = tensor.shape[static_cast<std::size_t>(perm[i])];
        inStrides[i] = strides[static_cast<std::size_t>(perm[i])];
    }
    std::vector<int> identity(perm.size());
    std::iota(identity.begin(), identity.end(), 0);
    Tensor out;
    out.type = tensor.type;
    out.shape = outShape;
    if (perm == identity) {
        out.floats = tensor.floats;
        out.ints = tensor.ints;
        return out;
    }
    if (tensor.isFloat()) {
        out.floats.resize(tensor.floats.size());
        permuteData(tensor.floats.data(), out.floats.data(), outShape, inStrides);
    } else {
        out.ints.resize(tensor.ints.size());
        permuteData(tensor.ints.data(), out.ints.data(), outShape, inStrides);
    }
    return out;
}

}  // namespace platform::coreml
