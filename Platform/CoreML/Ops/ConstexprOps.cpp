#include "Platform/CoreML/Ops/ConstexprOps.hpp"

#include <fmt/format.h>

#include "Platform/CoreML/Ops/AxisLayout.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"
#include "Platform/CoreML/Ops/Permute.hpp"
#include "Platform/CoreML/Ops/Storage.hpp"

namespace platform::coreml {

namespace {

ElementType floatTypeOf(const Tensor& tensor) { return tensor.isFloat() ? tensor.type : ElementType::fp32; }

// (quantized - zero_point) · scale, with scale and zero_point either scalars
// or one value per index along `axis`.
std::vector<Tensor> affineDequantize(const OpArguments& arguments) {
    const Tensor& data = arguments.tensor("quantized_data");
    const Tensor& scale = arguments.tensor("scale");
    const Tensor& zeroPoint = arguments.tensor("zero_point");
    const int axis = normalizeAxis(arguments.integer("axis", 0), data.rank());
    const AxisLayout layout = layoutAround(data.shape, axis);
    for (const Tensor* parameter : {&scale, &zeroPoint}) {
        if (parameter->count() != 1 && parameter->count() != layout.axis) throw OpError("scale and zero_point must be scalars or one per channel");
    }
    Tensor out = Tensor::makeFloat(floatTypeOf(scale), data.shape);
    for (std::int64_t i = 0; i < data.count(); ++i) {
        const std::int64_t channel = (i / layout.inner) % layout.axis;
        const float s = scale.floatAt(scale.count() == 1 ? 0 : channel);
        const float z = zeroPoint.floatAt(zeroPoint.count() == 1 ? 0 : channel);
        out.floats[static_cast<std::size_t>(i)] = (data.floatAt(i) - z) * s;
    }
    return single(std::move(out));
}

// scale · (data - offset), scale and offset repeated over blocks of data.
std::vector<Tensor> blockwiseShiftScale(const OpArguments& arguments) {
    const Tensor& data = arguments.tensor("data");
    const Tensor& scale = arguments.tensor("scale");
    const Tensor* offset = arguments.optionalTensor("offset");
    if (scale.rank() != data.rank() || (offset != nullptr && offset->shape != scale.shape)) {
        throw OpError("scale and offset must have the rank of data and one shape");
    }
    std::vector<std::int64_t> block(data.shape.size());
    for (std::size_t d = 0; d < data.shape.size(); ++d) {
        if (scale.shape[d] <= 0 || data.shape[d] % scale.shape[d] != 0) throw OpError("scale does not divide data into blocks");
        block[d] = data.shape[d] / scale.shape[d];
    }
    const std::vector<std::int64_t> scaleStrides = rowMajorStrides(scale.shape);
    Tensor out = Tensor::makeFloat(floatTypeOf(scale), data.shape);
    forEachCoordinate(data.shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
        std::int64_t s = 0;
        for (std::size_t d = 0; d < at.size(); ++d) s += at[d] / block[d] * scaleStrides[d];
        const float shift = offset != nullptr ? offset->floatAt(s) : 0.0f;
        out.floats[static_cast<std::size_t>(i)] = scale.floatAt(s) * (data.floatAt(i) - shift);
    });
    return single(std::move(out));
}

// Unpacks `count` indices of `bits` each from bytes, lowest bits first.
std::vector<std::int64_t> unpackIndices(const Tensor& bytes, std::int64_t count, int bits) {
    std::vector<std::int64_t> indices(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t value = 0;
        for (int b = 0; b < bits; ++b) {
            const std::int64_t bit = i * bits + b;
            if (bit / 8 >= bytes.count()) throw OpError("the packed indices are too short");
            value |= ((bytes.intAt(bit / 8) >> (bit % 8)) & 1) << b;
        }
        indices[static_cast<std::size_t>(i)] = value;
    }
    return indices;
}

// The older form: one table of 2^bits values, indices packed into uint8 bytes
// and the output shape given. The blockwise form: indices of a sub-byte type
// with the output's shape, and tables [blocks..., 2^bits, vector size].
std::vector<Tensor> lutToDense(const OpArguments& arguments) {
    const Tensor& lut = arguments.tensor("lut");
    const Tensor& indices = arguments.tensor("indices");
    if (arguments.has("shape")) {
        const Shape shape = arguments.integers("shape");
        const std::int64_t entries = lut.count();
        int bits = 0;
        while ((std::int64_t{1} << bits) < entries) ++bits;
        if ((std::int64_t{1} << bits) != entries || bits < 1 || bits > 8) throw OpError("the lookup table must hold 2, 4, ..., 256 values");
        const std::vector<std::int64_t> unpacked = unpackIndices(indices, elementCount(shape), bits);
        Tensor out = Tensor::make(lut.type, shape);
        withStorage(lut, out, [&](const auto& table, auto& target) {
            for (std::size_t i = 0; i < unpacked.size(); ++i) target[i] = table[static_cast<std::size_t>(unpacked[i])];
        });
        return single(std::move(out));
    }
    const int rank = indices.rank();
    if (lut.rank() != rank + 2) throw OpError("the lookup table needs two more dimensions than the indices");
    const std::int64_t palettes = lut.shape[static_cast<std::size_t>(rank)];
    const std::int64_t vectorSize = lut.shape[static_cast<std::size_t>(rank + 1)];
    const int vectorAxis = vectorSize > 1 ? normalizeAxis(arguments.integer("vector_axis"), rank) : 0;
    std::vector<std::int64_t> block(static_cast<std::size_t>(rank));
    for (int d = 0; d < rank; ++d) {
        const std::size_t k = static_cast<std::size_t>(d);
        if (lut.shape[k] <= 0 || indices.shape[k] % lut.shape[k] != 0) throw OpError("the tables do not divide the indices into blocks");
        block[k] = indices.shape[k] / lut.shape[k];
    }
    Shape shape = indices.shape;
    shape[static_cast<std::size_t>(vectorAxis)] *= vectorSize;
    const std::vector<std::int64_t> outStrides = rowMajorStrides(shape);
    const std::vector<std::int64_t> tableStrides = rowMajorStrides(Shape(lut.shape.begin(), lut.shape.begin() + rank));
    Tensor out = Tensor::make(lut.type, shape);
    withStorage(lut, out, [&](const auto& table, auto& target) {
        forEachCoordinate(indices.shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
            const std::int64_t entry = indices.intAt(i);
            if (entry < 0 || entry >= palettes) throw OpError(fmt::format("index {} is outside a table of {}", entry, palettes));
            std::int64_t tableIndex = 0;
            std::int64_t outOffset = 0;
            for (int d = 0; d < rank; ++d) {
                const std::size_t k = static_cast<std::size_t>(d);
                tableIndex += at[k] / block[k] * tableStrides[k];
                outOffset += (d == vectorAxis ? at[k] * vectorSize : at[k]) * outStrides[k];
            }
            for (std::int64_t v = 0; v < vectorSize; ++v) {
                target[static_cast<std::size_t>(outOffset + v * outStrides[static_cast<std::size_t>(vectorAxis)])] =
                    table[static_cast<std::size_t>((tableIndex * palettes + entry) * vectorSize + v)];
            }
        });
    });
    return single(std::move(out));
}

}  // namespace

void registerConstexprOps(OpRegistry& registry) {
    registry.add("constexpr_affine_dequantize", affineDequantize);
    registry.add("constexpr_blockwise_shift_scale", blockwiseShiftScale);
    registry.add("constexpr_lut_to_dense", lutToDense);
}

}  // namespace platform::coreml
