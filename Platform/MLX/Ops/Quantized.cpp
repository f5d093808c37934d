#include "Platform/MLX/Ops/Quantized.hpp"

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/IntegerProducts.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/QuantizedIntegerKernels.hpp"
#include "Platform/MLX/Ops/QuantizedKernels.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Platform/Concurrency/ThreadPool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace platform::mlx {

namespace {

// Up to this many rows of x use the direct kernel; more rows pay for
// dequantizing panels of W and let OpenBLAS do the products.
constexpr std::int64_t kDirectRows = 16;

void checkParameters(int groupSize, int bits) {
    if (groupSize != 32 && groupSize != 64 && groupSize != 128) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("Quantization group size {} is not supported (32, 64 or 128)", groupSize));
    }
    if (bits != 4 && bits != 8) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("Quantization with {} bits is not supported (4 or 8)", bits));
    }
}

// The layout of a packed matrix, checked against its scales and biases.
struct PackedLayout {
    std::int64_t rows;     // all leading axes together
    std::int64_t columns;  // K, unpacked values per row
    std::int64_t words;    // uint32 words per row
    std::int64_t groups;   // groups per row
};

PackedLayout checkPacked(const MLXArray& weight, const MLXArray& scales, const MLXArray& biases, int groupSize,
                         int bits) {
    checkParameters(groupSize, bits);
    if (weight.dtype() != Dtype::uint32 || weight.ndim() == 0) {
        throw MLXError(MLXError::Kind::unsupportedType,
                       fmt::format("A quantized weight must be packed uint32 words, not {}", dtypeName(weight.dtype())));
    }
    if (!isFloating(scales.dtype()) || !isFloating(biases.dtype())) {
        throw MLXError(MLXError::Kind::unsupportedType, "Quantization scales and biases must be float arrays");
    }
    PackedLayout layout{};
    layout.words = weight.dim(-1);
    layout.rows = layout.words == 0 ? 0 : weight.size() / layout.words;
    layout.columns = layout.words * (32 / bits);
    layout.groups = layout.columns / groupSize;
    Shape expected = weight.shape();
    expected.back() = layout.groups;
    if (layout.columns % groupSize != 0 || scales.shape() != expected || biases.shape() != expected) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("Packed weight {} with {} bits in groups of {} needs scales and biases of shape "
                                   "{}, not {} and {}",
                                   shapeText(weight.shape()), bits, groupSize, shapeText(expected),
                                   shapeText(scales.shape()), shapeText(biases.shape())));
    }
    return layout;
}

// Unpacks the first `count` values held by `words`, as floats.
void unpack(const std::uint32_t* words, std::int64_t count, int bits, float* out) {
    const std::int64_t perWord = 32 / bits;
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::int64_t w = 0; w < count / perWord; ++w) {
        std::uint32_t word = words[w];
        float* target = out + w * perWord;
        for (std::int64_t e = 0; e < perWord; ++e) {
            target[e] = static_cast<float>(word & mask);
            word >>= bits;
        }
    }
}

// One row of W, dequantized into `out` (K floats).
void dequantizeRow(const std::uint32_t* words, const float* scales, const float* biases, std::int64_t columns,
                   int groupSize, int bits, float* out) {
    unpack(words, columns, bits, out);
    for (std::int64_t g = 0; g < columns / groupSize; ++g) {
        float* values = out + g * groupSize;
        for (int i = 0; i < groupSize; ++i) values[i] = values[i] * scales[g] + biases[g];
    }
}

const std::uint32_t* packedWords(const MLXArray& contiguousWeight) { return contiguousWeight.data<std::uint32_t>(); }

// The scales and biases of one row of W as floats. Stored bfloat16 tables
// are converted a row at a time, so a large table is never copied whole.
class GroupParameters {
public:
    GroupParameters(const MLXArray& scales, const MLXArray& biases, std::int64_t groups)
        : scales_(scales.contiguous()), biases_(biases.contiguous()), groups_(groups) {}

    void load(std::int64_t row, float* scales, float* biases) const {
        loadRow(scales_, row, scales);
        loadRow(biases_, row, biases);
    }

private:
    void loadRow(const MLXArray& table, std::int64_t row, float* out) const {
        detail::visitDtype(table.dtype(), [&](auto tag) {
            using T = decltype(tag);
            const T* values = table.data<T>() + row * groups_;
            for (std::int64_t g = 0; g < groups_; ++g) out[g] = detail::convertValue<float>(values[g]);
        });
    }

    MLXArray scales_;
    MLXArray biases_;
    std::int64_t groups_;
};

}  // namespace

QuantizedArrays quantize(const MLXArray& w, int groupSize, int bits) {
    checkParameters(groupSize, bits);
    if (w.ndim() < 2 || !isFloating(w.dtype()) || w.dim(-1) % groupSize != 0) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("quantize: needs a float array of at least 2 dimensions whose last size is a "
                                   "multiple of {}, not {}",
                                   groupSize, shapeText(w.shape())));
    }
    const std::int64_t columns = w.dim(-1);
    const std::int64_t rows = w.size() / columns;
    const std::int64_t groups = columns / groupSize;
    const std::int64_t perWord = 32 / bits;
    const float levels = static_cast<float>((1 << bits) - 1);
    const detail::FloatBuffer values(w);
    Shape packedShape = w.shape();
    packedShape.back() = columns / perWord;
    Shape groupShape = w.shape();
    groupShape.back() = groups;
    MLXArray packed = MLXArray::allocate(packedShape, Dtype::uint32);
    std::vector<float> scales(static_cast<std::size_t>(rows * groups));
    std::vector<float> biases(scales.size());
    std::uint32_t* words = packed.mutableData<std::uint32_t>();
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t g = 0; g < groups; ++g) {
            const float* group = values.data() + r * columns + g * groupSize;
            const auto [low, high] = std::minmax_element(group, group + groupSize);
            const float scale = (*high - *low) / levels;
            scales[r * groups + g] = scale;
            biases[r * groups + g] = *low;
            for (int i = 0; i < groupSize; ++i) {
                const float level = scale > 0.0f ? std::nearbyint((group[i] - *low) / scale) : 0.0f;
                const auto q = static_cast<std::uint32_t>(std::clamp(level, 0.0f, levels));
                const std::int64_t j = g * groupSize + i;
                std::uint32_t& word = words[r * (columns / perWord) + j / perWord];
                if (j % perWord == 0) word = 0;
                word |= q << (bits * (j % perWord));
            }
        }
    }
    return {packed, detail::arrayFromValues(scales.data(), groupShape, w.dtype()),
            detail::arrayFromValues(biases.data(), groupShape, w.dtype())};
}

MLXArray dequantize(const MLXArray& weight, const MLXArray& scales, const MLXArray& biases, int groupSize, int bits,
                    std::optional<Dtype> dtype) {
    const PackedLayout layout = checkPacked(weight, scales, biases, groupSize, bits);
    const MLXArray packed = weight.contiguous();
    const GroupParameters parameters(scales, biases, layout.groups);
    Shape shape = weight.shape();
    shape.back() = layout.columns;
    return detail::makeFloatArray(shape, dtype.value_or(scales.dtype()), [&](float* out) {
        detail::forRange(layout.rows, layout.columns, [&](std::int64_t begin, std::int64_t end) {
            std::vector<float> s(static_cast<std::size_t>(layout.groups));
            std::vector<float> b(s.size());
            for (std::int64_t r = begin; r < end; ++r) {
                parameters.load(r, s.data(), b.data());
                dequantizeRow(packedWords(packed) + r * layout.words, s.data(), b.data(), layout.columns, groupSize,
                              bits, out + r * layout.columns);
            }
        });
    });
}

namespace {

kernels::TableType tableType(Dtype dtype) {
    if (dtype == Dtype::float16) return kernels::TableType::float16;
    return dtype == Dtype::bfloat16 ? kernels::TableType::bfloat16 : kernels::TableType::float32;
}

kernels::GroupTable groupTable(const MLXArray& contiguousTable) {
    if (contiguousTable.dtype() == Dtype::float32) return {contiguousTable.data<float>(), kernels::TableType::float32};
    return {contiguousTable.data<std::uint16_t>(), tableType(contiguousTable.dtype())};
}

// Σ x over each group of each row, for the biases' share of the product.
std::vector<float> groupSums(const float* x, std::int64_t rows, std::int64_t columns, int groupSize) {
    const std::int64_t groups = columns / groupSize;
    std::vector<float> sums(static_cast<std::size_t>(rows * groups));
    for (std::int64_t i = 0; i < rows * groups; ++i) {
        float total = 0;
        for (int j = 0; j < groupSize; ++j) total += x[i * groupSize + j];
        sums[static_cast<std::size_t>(i)] = total;
    }
    return sums;
}

// Output rows per chunk of the direct product: a thread takes about two
// chunks, since every chunk taken costs a cache line passed between the
// cores, of at least kLeastChunkBytes of W; a large W is cut into chunks of
// at most kMostChunkBytes, so that a slow thread holds the others up less.
constexpr std::int64_t kLeastChunkBytes = 32 << 10;
constexpr std::int64_t kMostChunkBytes = 1 << 20;

std::size_t directGrain(const kernels::PackedMatrix& w, std::int64_t outputs, std::size_t threads) {
    const std::int64_t rowBytes = std::max<std::int64_t>(1, w.columns * w.bits / 8);
    const auto chunks = 2 * static_cast<std::int64_t>(threads);
    const std::int64_t perThread = std::min((outputs + chunks - 1) / chunks, kMostChunkBytes / rowBytes);
    return static_cast<std::size_t>(std::max((kLeastChunkBytes + rowBytes - 1) / rowBytes, perThread));
}

// A few rows of x times each W straight from the packed words (in integers
// when integerProducts() is on), split over the pool by output rows; the matrices' rows are taken as one range, so
// projections of one input cost one wait for the pool between them.
void directProducts(const std::vector<kernels::PackedMatrix>& ws, const float* x, std::int64_t rows,
                    const std::vector<float*>& outs) {
    const kernels::PackedMatrix& first = ws.front();
    const std::vector<float> sums = groupSums(x, rows, first.columns, first.groupSize);
    const bool integer = integerProducts();
    kernels::QuantizedRows quantized;
    std::vector<float> ordered;
    if (integer) {
        quantized = kernels::quantizeRows(x, rows, first.columns, first.bits, first.groupSize);
    } else {
        ordered.resize(static_cast<std::size_t>(rows * first.columns));
        kernels::toProductOrder(x, rows, first.columns, first.bits, ordered.data());
    }
    std::vector<std::int64_t> starts{0};
    for (const kernels::PackedMatrix& w : ws) starts.push_back(starts.back() + w.outputs);
    concurrency::ThreadPool& pool = concurrency::ThreadPool::shared();
    pool.parallelFor(0, static_cast<std::size_t>(starts.back()), directGrain(first, starts.back(), pool.workerCount() + 1),
                     [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = 0; i < ws.size(); ++i) {
            const std::int64_t from = std::max(static_cast<std::int64_t>(begin), starts[i]) - starts[i];
            const std::int64_t to = std::min(static_cast<std::int64_t>(end), starts[i + 1]) - starts[i];
            if (from < to && integer) {
                kernels::integerProduct(ws[i], from, to, quantized, sums.data(), outs[i], ws[i].outputs);
            } else if (from < to) {
                kernels::packedProduct(ws[i], from, to, ordered.data(), sums.data(), rows, outs[i], ws[i].outputs);
            }
        }
    });
}

// More rows: C is cut into tiles of kTileRows rows of x by kPanelOutputs rows
// of W, one tile per task; a task dequantizes its panel of W into a buffer of
// its own (kept while the next tile shares it) and lets single-threaded
// OpenBLAS multiply.
constexpr std::int64_t kTileRows = 256;
constexpr std::int64_t kPanelOutputs = 64;

void blockedProduct(const kernels::PackedMatrix& w, std::int64_t outputs, const float* x, std::int64_t rows,
                    float* out) {
    std::vector<float> ordered(static_cast<std::size_t>(rows * w.columns));
    kernels::toChunkOrder(x, rows, w.columns, w.bits, ordered.data());
    const std::int64_t rowBlocks = (rows + kTileRows - 1) / kTileRows;
    const std::int64_t panels = (outputs + kPanelOutputs - 1) / kPanelOutputs;
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(rowBlocks * panels), 1,
                                                  [&](std::size_t first, std::size_t last) {
        std::vector<float> panel(static_cast<std::size_t>(kPanelOutputs * w.columns));
        std::int64_t loaded = -1;
        for (auto tile = static_cast<std::int64_t>(first); tile < static_cast<std::int64_t>(last); ++tile) {
            const std::int64_t p = tile / rowBlocks;
            const std::int64_t row = tile % rowBlocks * kTileRows;
            const std::int64_t output = p * kPanelOutputs;
            const std::int64_t count = std::min(kPanelOutputs, outputs - output);
            if (p != loaded) kernels::dequantizeChunkOrder(w, output, output + count, panel.data());
            loaded = p;
            accelerate::gemm(false, true, std::min(kTileRows, rows - row), count, w.columns,
                             ordered.data() + row * w.columns, w.columns, panel.data(), w.columns,
                             out + row * outputs + output, outputs, 0.0f, false);
        }
    });
}

// One weight of a product, checked against x, with its arrays held contiguous.
struct PreparedWeight {
    MLXArray packed;
    MLXArray scales;
    MLXArray biases;
    kernels::PackedMatrix matrix;
};

PreparedWeight prepareWeight(const MLXArray& x, const QuantizedArrays& q, int groupSize, int bits) {
    const PackedLayout layout = checkPacked(q.weight, q.scales, q.biases, groupSize, bits);
    if (q.weight.ndim() != 2) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("quantizedMatmul: needs a 2-D packed weight, not {}", shapeText(q.weight.shape())));
    }
    if (x.ndim() == 0 || x.dim(-1) != layout.columns || !isFloating(x.dtype())) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("quantizedMatmul: input {} does not fit a weight of {} inputs", shapeText(x.shape()),
                                   layout.columns));
    }
    PreparedWeight prepared{q.weight.contiguous(), q.scales.contiguous(), q.biases.contiguous(), {}};
    prepared.matrix = {packedWords(prepared.packed), layout.columns, groupTable(prepared.scales),
                       groupTable(prepared.biases), bits, groupSize, layout.rows};
    return prepared;
}

}  // namespace

std::vector<MLXArray> quantizedMatmuls(const MLXArray& x, const std::vector<QuantizedArrays>& weights, int groupSize,
                                       int bits) {
    std::vector<PreparedWeight> prepared;
    for (const QuantizedArrays& q : weights) prepared.push_back(prepareWeight(x, q, groupSize, bits));
    if (prepared.empty()) return {};
    const detail::FloatBuffer input(x);
    const std::int64_t rows = x.dim(-1) == 0 ? 0 : x.size() / x.dim(-1);
    std::vector<MLXArray> results;
    std::vector<kernels::PackedMatrix> matrices;
    std::vector<float*> outs;
    for (const PreparedWeight& w : prepared) {
        Shape shape = x.shape();
        shape.back() = w.matrix.outputs;
        results.push_back(MLXArray::allocate(shape, Dtype::float32));
        matrices.push_back(w.matrix);
        outs.push_back(results.back().mutableData<float>());
    }
    if (rows <= kDirectRows) {
        directProducts(matrices, input.data(), rows, outs);
    } else {
        for (std::size_t i = 0; i < matrices.size(); ++i) {
            blockedProduct(matrices[i], matrices[i].outputs, input.data(), rows, outs[i]);
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Dtype dtype = promoteTypes(x.dtype(), weights[i].scales.dtype());
        if (dtype != Dtype::float32) results[i] = results[i].astype(dtype);
    }
    return results;
}

MLXArray quantizedMatmul(const MLXArray& x, const MLXArray& weight, const MLXArray& scales, const MLXArray& biases,
                         int groupSize, int bits) {
    return quantizedMatmuls(x, {{weight, scales, biases}}, groupSize, bits).front();
}

}  // namespace platform::mlx
