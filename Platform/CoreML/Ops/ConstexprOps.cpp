#include "Platform/CoreML/Ops/ConstexprOps.hpp"

#include <algorithm>
#include <cmath>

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

// Finds, for a position in a tensor of `shape`, the entry of scale (and
// offset) whose block holds it.
class BlockIndex {
public:
    BlockIndex(const Shape& shape, const Tensor& scale, const Tensor* offset) : strides_(rowMajorStrides(scale.shape)) {
        if (scale.rank() != static_cast<int>(shape.size()) || (offset != nullptr && offset->shape != scale.shape)) {
            throw OpError("scale and offset must have the rank of data and one shape");
        }
        for (std::size_t d = 0; d < shape.size(); ++d) {
            if (scale.shape[d] <= 0 || shape[d] % scale.shape[d] != 0) throw OpError("scale does not divide data into blocks");
            block_.push_back(shape[d] / scale.shape[d]);
        }
    }

    std::int64_t operator()(const std::vector<std::int64_t>& at) const {
        std::int64_t s = 0;
        for (std::size_t d = 0; d < at.size(); ++d) s += at[d] / block_[d] * strides_[d];
        return s;
    }

private:
    std::vector<std::int64_t> block_;
    std::vector<std::int64_t> strides_;
};

// scale · (data - offset), scale and offset repeated over blocks of data.
std::vector<Tensor> blockwiseShiftScale(const OpArguments& arguments) {
    const Tensor& data = arguments.tensor("data");
    const Tensor& scale = arguments.tensor("scale");
    const Tensor* offset = arguments.optionalTensor("offset");
    const BlockIndex blockOf(data.shape, scale, offset);
    Tensor out = Tensor::makeFloat(floatTypeOf(scale), data.shape);
    forEachCoordinate(data.shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
        const std::int64_t s = blockOf(at);
        const float shift = offset != nullptr ? offset->floatAt(s) : 0.0f;
        out.floats[static_cast<std::size_t>(i)] = scale.floatAt(s) * (data.floatAt(i) - shift);
    });
    return single(std::move(out));
}

// The sparse form: the nonzero values, in the mask's row-major order, each
// scaled by the block of the dense position it stands for. Gives back the
// mask and the scaled values, for constexpr_sparse_to_dense.
std::vector<Tensor> sparseBlockwiseShiftScale(const OpArguments& arguments) {
    const Tensor& mask = arguments.tensor("data_mask");
    const Tensor& values = arguments.tensor("nonzero_data");
    const Tensor& scale = arguments.tensor("scale");
    const Tensor* offset = arguments.optionalTensor("offset");
    const BlockIndex blockOf(mask.shape, scale, offset);
    Tensor scaled = Tensor::makeFloat(floatTypeOf(scale), values.shape);
    std::int64_t next = 0;
    forEachCoordinate(mask.shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
        if (mask.intAt(i) == 0) return;
        if (next >= values.count()) throw OpError("the mask sets more values than nonzero_data holds");
        const std::int64_t s = blockOf(at);
        const float shift = offset != nullptr ? offset->floatAt(s) : 0.0f;
        scaled.floats[static_cast<std::size_t>(next)] = scale.floatAt(s) * (values.floatAt(next) - shift);
        ++next;
    });
    std::vector<Tensor> results;
    results.push_back(mask);
    results.push_back(std::move(scaled));
    return results;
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

// How the per-block lookup tables of the palettized forms lie over data of
// `dataShape`: the table tensor is the grid of blocks followed by
// [palettes, vector size], and each data element names one palette entry,
// a vector of values laid along `vectorAxis` of the output.
struct PaletteTables {
    std::int64_t palettes = 0;
    std::int64_t vectorSize = 0;
    int vectorAxis = 0;
    std::vector<std::int64_t> block;
    Shape outShape;
    std::vector<std::int64_t> outStrides;
    std::vector<std::int64_t> tableStrides;

    struct Placement {
        std::int64_t table;
        std::int64_t out;
    };

    // Where entry `entry` of the table for the data element at `at` begins,
    // and where its first value goes in the output.
    Placement place(const std::vector<std::int64_t>& at, std::int64_t entry) const {
        if (entry < 0 || entry >= palettes) throw OpError(fmt::format("index {} is outside a table of {}", entry, palettes));
        std::int64_t tableIndex = 0;
        std::int64_t outOffset = 0;
        for (std::size_t k = 0; k < block.size(); ++k) {
            tableIndex += at[k] / block[k] * tableStrides[k];
            outOffset += (static_cast<int>(k) == vectorAxis ? at[k] * vectorSize : at[k]) * outStrides[k];
        }
        return {(tableIndex * palettes + entry) * vectorSize, outOffset};
    }

    std::int64_t vectorStride() const { return outStrides[static_cast<std::size_t>(vectorAxis)]; }
};

PaletteTables paletteTables(const Tensor& lut, const Shape& dataShape, const OpArguments& arguments, const char* dataName) {
    const int rank = static_cast<int>(dataShape.size());
    if (lut.rank() != rank + 2) throw OpError(fmt::format("the lookup table needs two more dimensions than the {}", dataName));
    PaletteTables tables;
    tables.palettes = lut.shape[static_cast<std::size_t>(rank)];
    tables.vectorSize = lut.shape[static_cast<std::size_t>(rank + 1)];
    tables.vectorAxis = tables.vectorSize > 1 ? normalizeAxis(arguments.integer("vector_axis"), rank) : 0;
    tables.block.resize(static_cast<std::size_t>(rank));
    for (std::size_t k = 0; k < dataShape.size(); ++k) {
        if (lut.shape[k] <= 0 || dataShape[k] % lut.shape[k] != 0) throw OpError(fmt::format("the tables do not divide the {} into blocks", dataName));
        tables.block[k] = dataShape[k] / lut.shape[k];
    }
    tables.outShape = dataShape;
    tables.outShape[static_cast<std::size_t>(tables.vectorAxis)] *= tables.vectorSize;
    tables.outStrides = rowMajorStrides(tables.outShape);
    tables.tableStrides = rowMajorStrides(Shape(lut.shape.begin(), lut.shape.begin() + rank));
    return tables;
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
    const PaletteTables tables = paletteTables(lut, indices.shape, arguments, "indices");
    Tensor out = Tensor::make(lut.type, tables.outShape);
    withStorage(lut, out, [&](const auto& table, auto& target) {
        forEachCoordinate(indices.shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
            const PaletteTables::Placement placed = tables.place(at, indices.intAt(i));
            for (std::int64_t v = 0; v < tables.vectorSize; ++v) {
                target[static_cast<std::size_t>(placed.out + v * tables.vectorStride())] = table[static_cast<std::size_t>(placed.table + v)];
            }
        });
    });
    return single(std::move(out));
}

// Palettized nonzero values: indices_nonzero_data holds a table index for
// each set bit of indices_mask (row-major), the tables are laid out as
// constexpr_lut_to_dense's. Gives back the mask (each bit repeated along
// vector_axis for vectors of several values) and the values it sets, for
// constexpr_sparse_to_dense.
std::vector<Tensor> lutToSparse(const OpArguments& arguments) {
    const Tensor& mask = arguments.tensor("indices_mask");
    const Tensor& indices = arguments.tensor("indices_nonzero_data");
    const Tensor& lut = arguments.tensor("lut");
    const PaletteTables tables = paletteTables(lut, mask.shape, arguments, "mask");
    Tensor outMask = Tensor::makeInt(ElementType::uint1, tables.outShape);
    Tensor dense = Tensor::make(lut.type, tables.outShape);
    std::int64_t next = 0;
    withStorage(lut, dense, [&](const auto& table, auto& target) {
        forEachCoordinate(mask.shape, [&](std::int64_t i, const std::vector<std::int64_t>& at) {
            if (mask.intAt(i) == 0) return;
            if (next >= indices.count()) throw OpError("the mask sets more values than indices_nonzero_data holds");
            const PaletteTables::Placement placed = tables.place(at, indices.intAt(next++));
            for (std::int64_t v = 0; v < tables.vectorSize; ++v) {
                const auto position = static_cast<std::size_t>(placed.out + v * tables.vectorStride());
                outMask.ints[position] = 1;
                target[position] = table[static_cast<std::size_t>(placed.table + v)];
            }
        });
    });
    Tensor values = Tensor::make(lut.type, {next * tables.vectorSize});
    std::size_t written = 0;
    withStorage(dense, values, [&](const auto& source, auto& target) {
        for (std::size_t i = 0; i < outMask.ints.size(); ++i) {
            if (outMask.ints[i] != 0) target[written++] = source[i];
        }
    });
    std::vector<Tensor> results;
    results.push_back(std::move(outMask));
    results.push_back(std::move(values));
    return results;
}

// The mask's set bits, in row-major order, take the nonzero values one after
// another; the rest is zero. The older form packs the mask into bytes and gives the shape.
std::vector<Tensor> sparseToDense(const OpArguments& arguments) {
    const Tensor& values = arguments.tensor("nonzero_data");
    const Tensor& mask = arguments.tensor("mask");
    const Shape shape = arguments.has("shape") ? arguments.integers("shape") : mask.shape;
    const std::int64_t count = elementCount(shape);
    const std::vector<std::int64_t> bits = arguments.has("shape") ? unpackIndices(mask, count, 1) : mask.toInts();
    if (static_cast<std::int64_t>(bits.size()) != count) throw OpError("the mask does not match the shape");
    Tensor out = Tensor::make(values.type, shape);
    std::int64_t next = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (bits[static_cast<std::size_t>(i)] == 0) continue;
        if (next >= values.count()) throw OpError("the mask sets more values than nonzero_data holds");
        if (out.isFloat()) {
            out.floats[static_cast<std::size_t>(i)] = values.floats[static_cast<std::size_t>(next++)];
        } else {
            out.ints[static_cast<std::size_t>(i)] = values.ints[static_cast<std::size_t>(next++)];
        }
    }
    return single(std::move(out));
}

std::vector<Tensor> constexprCast(const OpArguments& arguments) {
    Tensor out = arguments.tensor("source_val");
    const std::string name = arguments.text("output_dtype", "fp32");
    const auto type = parseElementType(name);
    if (!type || !isFloatType(*type) || !out.isFloat()) throw OpError(fmt::format("cannot cast the constant to '{}'", name));
    out.type = *type;
    return single(std::move(out));
}

// scale and zero_point: scalars, or one per index along axis.
struct AffineParameters {
    const Tensor* scale = nullptr;
    const Tensor* zeroPoint = nullptr;
    AxisLayout layout;

    float scaleAt(std::int64_t i) const { return scale->floatAt(scale->count() == 1 ? 0 : (i / layout.inner) % layout.axis); }
    float zeroAt(std::int64_t i) const {
        if (zeroPoint == nullptr) return 0.0f;
        return zeroPoint->floatAt(zeroPoint->count() == 1 ? 0 : (i / layout.inner) % layout.axis);
    }
};

AffineParameters affineParameters(const OpArguments& arguments, const Tensor& input) {
    AffineParameters parameters;
    parameters.scale = &arguments.tensor("scale");
    parameters.zeroPoint = arguments.optionalTensor("zero_point");
    const bool perAxis = parameters.scale->count() != 1 || (parameters.zeroPoint && parameters.zeroPoint->count() != 1);
    if (perAxis && !arguments.has("axis")) throw OpError("scale and zero_point with several values need an axis");
    parameters.layout = perAxis ? layoutAround(input.shape, normalizeAxis(arguments.integer("axis"), input.rank())) : AxisLayout{};
    for (const Tensor* parameter : {parameters.scale, parameters.zeroPoint}) {
        if (parameter != nullptr && parameter->count() != 1 && parameter->count() != parameters.layout.axis) {
            throw OpError("scale and zero_point must be scalars or one per index along the axis");
        }
    }
    return parameters;
}

// round(input / scale + zero_point), saturated to int8 or uint8.
std::vector<Tensor> quantize(const OpArguments& arguments) {
    const Tensor& input = arguments.tensor("input");
    const AffineParameters parameters = affineParameters(arguments, input);
    const std::string name = arguments.text("output_dtype", "int8");
    if (name != "int8" && name != "uint8") throw OpError(fmt::format("cannot quantize to '{}'", name));
    const bool isSigned = name == "int8";
    Tensor out = Tensor::makeInt(isSigned ? ElementType::int8 : ElementType::uint8, input.shape);
    for (std::int64_t i = 0; i < input.count(); ++i) {
        const float q = std::nearbyint(input.floatAt(i) / parameters.scaleAt(i) + parameters.zeroAt(i));
        out.ints[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::clamp(q, isSigned ? -128.0f : 0.0f, isSigned ? 127.0f : 255.0f));
    }
    return single(std::move(out));
}

std::vector<Tensor> dequantize(const OpArguments& arguments) {
    const Tensor& input = arguments.tensor("input");
    const AffineParameters parameters = affineParameters(arguments, input);
    Tensor out = Tensor::makeFloat(floatTypeOf(*parameters.scale), input.shape);
    for (std::int64_t i = 0; i < input.count(); ++i) {
        out.floats[static_cast<std::size_t>(i)] = (input.floatAt(i) - parameters.zeroAt(i)) * parameters.scaleAt(i);
    }
    return single(std::move(out));
}

}  // namespace

void registerConstexprOps(OpRegistry& registry) {
    registry.add("constexpr_affine_dequantize", affineDequantize);
    registry.add("constexpr_blockwise_shift_scale", blockwiseShiftScale);
    registry.add("constexpr_lut_to_dense", lutToDense);
    registry.add("constexpr_lut_to_sparse", lutToSparse);
    registry.add("constexpr_sparse_to_dense", sparseToDense);
    registry.add("constexpr_sparse_blockwise_shift_scale", sparseBlockwiseShiftScale);
    registry.add("constexpr_cast", constexprCast);
    registry.add("quantize", quantize);
    registry.add("dequantize", dequantize);
}

}  // namespace platform::coreml
