#include "Platform/MLX/Ops/Quantized.hpp"

#include "Platform/Accelerate/Gemm.hpp"
#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace platform::mlx {

namespace {

// Up to this many rows of x use the direct kernel; more rows pay for
// dequantizing blocks of W and let OpenBLAS do the products.
constexpr std::int64_t kDirectRows = 8;
constexpr std::int64_t kBlockFloats = 1 << 20;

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

// The products below read each packed word once per value it holds, with one
// constant shift for every word of a group at a time (a loop the compiler
// vectorizes). That visits a group's values in word-interleaved order: value
// e of every word, for e = 0 … 32 / bits − 1. The rows of x are rearranged
// into the same order once per call, which leaves every dot product unchanged.
std::vector<float> interleaveByWord(const float* x, std::int64_t rows, std::int64_t columns, int groupSize,
                                    int bits) {
    const int perWord = 32 / bits;
    const int wordsPerGroup = groupSize / perWord;
    std::vector<float> result(static_cast<std::size_t>(rows * columns));
    for (std::int64_t start = 0; start < rows * columns; start += groupSize) {
        for (int w = 0; w < wordsPerGroup; ++w) {
            for (int e = 0; e < perWord; ++e) result[start + e * wordsPerGroup + w] = x[start + w * perWord + e];
        }
    }
    return result;
}

// Σ q · x over one group, x in word-interleaved order. The sizes are
// template constants so that the compiler unrolls and vectorizes the loops.
template <int Bits, int GroupSize>
float groupDot(const std::uint32_t* words, const float* x) {
    constexpr int perWord = 32 / Bits;
    constexpr int wordsPerGroup = GroupSize / perWord;
    constexpr std::uint32_t mask = (1u << Bits) - 1;
    float partial[wordsPerGroup] = {};
    for (int e = 0; e < perWord; ++e) {
        for (int w = 0; w < wordsPerGroup; ++w) {
            const auto level = static_cast<std::int32_t>((words[w] >> (e * Bits)) & mask);
            partial[w] += static_cast<float>(level) * x[e * wordsPerGroup + w];
        }
    }
    float total = 0;
    for (int w = 0; w < wordsPerGroup; ++w) total += partial[w];
    return total;
}

using GroupDot = float (*)(const std::uint32_t*, const float*);

GroupDot groupDotFor(int bits, int groupSize) {
    switch (bits * 1000 + groupSize) {
    case 4032: return groupDot<4, 32>;
    case 4064: return groupDot<4, 64>;
    case 4128: return groupDot<4, 128>;
    case 8032: return groupDot<8, 32>;
    case 8064: return groupDot<8, 64>;
    default: return groupDot<8, 128>;
    }
}

// One row of W dequantized in word-interleaved order (sizes as template
// constants, as for groupDot).
template <int Bits, int GroupSize>
void dequantizeRowInterleaved(const std::uint32_t* words, const float* scales, const float* biases,
                              std::int64_t groups, float* out) {
    constexpr int perWord = 32 / Bits;
    constexpr int wordsPerGroup = GroupSize / perWord;
    constexpr std::uint32_t mask = (1u << Bits) - 1;
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::uint32_t* groupWords = words + g * wordsPerGroup;
        float* values = out + g * GroupSize;
        for (int e = 0; e < perWord; ++e) {
            for (int w = 0; w < wordsPerGroup; ++w) {
                const auto level = static_cast<std::int32_t>((groupWords[w] >> (e * Bits)) & mask);
                values[e * wordsPerGroup + w] = static_cast<float>(level) * scales[g] + biases[g];
            }
        }
    }
}

using RowDequantizer = void (*)(const std::uint32_t*, const float*, const float*, std::int64_t, float*);

RowDequantizer rowDequantizerFor(int bits, int groupSize) {
    switch (bits * 1000 + groupSize) {
    case 4032: return dequantizeRowInterleaved<4, 32>;
    case 4064: return dequantizeRowInterleaved<4, 64>;
    case 4128: return dequantizeRowInterleaved<4, 128>;
    case 8032: return dequantizeRowInterleaved<8, 32>;
    case 8064: return dequantizeRowInterleaved<8, 64>;
    default: return dequantizeRowInterleaved<8, 128>;
    }
}

// out[m, n] = Σ_g s[n,g] · (q[n, g] · x[m, g]) + β[n,g] · Σ x[m, g], straight from the packed words.
void directProduct(const float* x, std::int64_t rows, const PackedLayout& layout, const std::uint32_t* words,
                   const GroupParameters& parameters, int groupSize, int bits, float* out) {
    const std::int64_t columns = layout.columns;
    const std::int64_t outputs = layout.rows;
    const int wordsPerGroup = groupSize * bits / 32;
    const GroupDot dotProduct = groupDotFor(bits, groupSize);
    const std::vector<float> interleaved = interleaveByWord(x, rows, columns, groupSize, bits);
    std::vector<float> groupSums(static_cast<std::size_t>(rows * layout.groups));
    for (std::int64_t m = 0; m < rows; ++m) {
        for (std::int64_t g = 0; g < layout.groups; ++g) {
            float total = 0;
            for (int i = 0; i < groupSize; ++i) total += x[m * columns + g * groupSize + i];
            groupSums[m * layout.groups + g] = total;
        }
    }
    detail::forRange(outputs, columns * rows, [&](std::int64_t begin, std::int64_t end) {
        std::vector<float> sums(static_cast<std::size_t>(rows));
        std::vector<float> scales(static_cast<std::size_t>(layout.groups));
        std::vector<float> biases(scales.size());
        for (std::int64_t n = begin; n < end; ++n) {
            std::fill(sums.begin(), sums.end(), 0.0f);
            parameters.load(n, scales.data(), biases.data());
            const std::uint32_t* row = words + n * layout.words;
            for (std::int64_t g = 0; g < layout.groups; ++g) {
                for (std::int64_t m = 0; m < rows; ++m) {
                    const float product =
                        dotProduct(row + g * wordsPerGroup, interleaved.data() + m * columns + g * groupSize);
                    sums[m] += scales[g] * product + biases[g] * groupSums[m * layout.groups + g];
                }
            }
            for (std::int64_t m = 0; m < rows; ++m) out[m * outputs + n] = sums[m];
        }
    });
}

void blockedProduct(const float* x, std::int64_t rows, const PackedLayout& layout, const std::uint32_t* words,
                    const GroupParameters& parameters, int groupSize, int bits, float* out) {
    const std::int64_t columns = layout.columns;
    const std::int64_t outputs = layout.rows;
    const std::vector<float> interleaved = interleaveByWord(x, rows, columns, groupSize, bits);
    const RowDequantizer dequantizeBlockRow = rowDequantizerFor(bits, groupSize);
    const std::int64_t blockRows =
        std::min(outputs, std::max<std::int64_t>(16, kBlockFloats / std::max<std::int64_t>(columns, 1)));
    std::vector<float> block(static_cast<std::size_t>(blockRows * columns));
    for (std::int64_t first = 0; first < outputs; first += blockRows) {
        const std::int64_t count = std::min(blockRows, outputs - first);
        detail::forRange(count, columns, [&](std::int64_t begin, std::int64_t end) {
            std::vector<float> scales(static_cast<std::size_t>(layout.groups));
            std::vector<float> biases(scales.size());
            for (std::int64_t r = begin; r < end; ++r) {
                const std::int64_t n = first + r;
                parameters.load(n, scales.data(), biases.data());
                dequantizeBlockRow(words + n * layout.words, scales.data(), biases.data(), layout.groups,
                                   block.data() + r * columns);
            }
        });
        accelerate::gemm(false, true, rows, count, columns, interleaved.data(), columns, block.data(), columns,
                     out + first, outputs);
    }
}

}  // namespace

MLXArray quantizedMatmul(const MLXArray& x, const MLXArray& weight, const MLXArray& scales, const MLXArray& biases,
                         int groupSize, int bits) {
    const PackedLayout layout = checkPacked(weight, scales, biases, groupSize, bits);
    if (weight.ndim() != 2) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("quantizedMatmul: needs a 2-D packed weight, not {}", shapeText(weight.shape())));
    }
    if (x.ndim() == 0 || x.dim(-1) != layout.columns || !isFloating(x.dtype())) {
        throw MLXError(MLXError::Kind::shapeMismatch,
                       fmt::format("quantizedMatmul: input {} does not fit a weight of {} inputs", shapeText(x.shape()),
                                   layout.columns));
    }
    const MLXArray packed = weight.contiguous();
    const detail::FloatBuffer input(x);
    const GroupParameters parameters(scales, biases, layout.groups);
    const std::int64_t rows = x.size() / layout.columns;
    Shape shape = x.shape();
    shape.back() = layout.rows;
    return detail::makeFloatArray(shape, promoteTypes(x.dtype(), scales.dtype()), [&](float* out) {
        if (rows <= kDirectRows) {
            directProduct(input.data(), rows, layout, packedWords(packed), parameters, groupSize, bits, out);
        } else {
            blockedProduct(input.data(), rows, layout, packedWords(packed), parameters, groupSize, bits, out);
        }
    });
}

}  // namespace platform::mlx
