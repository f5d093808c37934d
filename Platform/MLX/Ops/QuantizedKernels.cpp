#include "Platform/MLX/Ops/QuantizedKernels.hpp"

#include <cstddef>
#include <cstring>
#include <vector>

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/MLX/HalfFloat.hpp"

// Highway compiles this file once per instruction set and picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/MLX/Ops/QuantizedKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace platform::mlx::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The packed direct product keeps up to this many rows of partial sums.
constexpr std::int64_t kMaxRows = 16;

template <int Bits, int GroupSize>
struct Layout {
    static constexpr int perWord = 32 / Bits;
    static constexpr int wordsPerGroup = GroupSize / perWord;
    static constexpr int chunk = wordsPerGroup < 8 ? wordsPerGroup : 8;
    static constexpr std::uint32_t mask = (1u << Bits) - 1;
};

// bfloat16 is the top half of a float: widened and shifted into place.
void widenBfloat16(const std::uint16_t* bits, std::int64_t count, float* out) {
    const hn::CappedTag<float, 8> df;
    const hn::RebindToUnsigned<decltype(df)> du;
    const hn::Rebind<std::uint16_t, decltype(df)> d16;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    std::int64_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        hn::StoreU(hn::BitCast(df, hn::ShiftLeft<16>(hn::PromoteTo(du, hn::LoadU(d16, bits + i)))), df, out + i);
    }
    for (; i < count; ++i) {
        const std::uint32_t widened = static_cast<std::uint32_t>(bits[i]) << 16;
        std::memcpy(out + i, &widened, sizeof(float));
    }
}

void loadTable(const GroupTable& table, std::int64_t offset, std::int64_t count, float* out) {
    switch (table.type) {
    case TableType::float32: std::memcpy(out, static_cast<const float*>(table.data) + offset, static_cast<std::size_t>(count) * sizeof(float)); return;
    case TableType::float16:
        platform::accelerate::halfToFloat(static_cast<const std::uint16_t*>(table.data) + offset, out, count);
        return;
    case TableType::bfloat16: widenBfloat16(static_cast<const std::uint16_t*>(table.data) + offset, count, out); return;
    }
}

// Value e of every word in `w`, as floats.
template <int Bits, class DF, class VU>
hn::Vec<DF> levels(DF df, VU w, int e) {
    const hn::RebindToUnsigned<DF> du;
    const hn::RebindToSigned<DF> di;
    const VU level = hn::And(hn::ShiftRightSame(w, e * Bits), hn::Set(du, (1u << Bits) - 1));
    return hn::ConvertTo(df, hn::BitCast(di, level));
}

// Σ q·x over one group as lanes of partial sums, x in word-chunk order.
// Four accumulators keep the multiply-adds from waiting on each other.
template <int Bits, int GroupSize, class DF>
hn::Vec<DF> groupDot(DF df, const std::uint32_t* words, const float* x) {
    using L = Layout<Bits, GroupSize>;
    const hn::RebindToUnsigned<DF> du;
    const auto lanes = static_cast<int>(hn::Lanes(df));
    hn::Vec<DF> t0 = hn::Zero(df), t1 = hn::Zero(df), t2 = hn::Zero(df), t3 = hn::Zero(df);
    for (int c = 0; c < L::wordsPerGroup; c += L::chunk) {
        const float* xc = x + c * L::perWord;
        for (int j = 0; j < L::chunk; j += lanes) {
            const auto w = hn::LoadU(du, words + c + j);
            for (int e = 0; e < L::perWord; e += 4) {
                t0 = hn::MulAdd(levels<Bits>(df, w, e), hn::LoadU(df, xc + e * L::chunk + j), t0);
                t1 = hn::MulAdd(levels<Bits>(df, w, e + 1), hn::LoadU(df, xc + (e + 1) * L::chunk + j), t1);
                t2 = hn::MulAdd(levels<Bits>(df, w, e + 2), hn::LoadU(df, xc + (e + 2) * L::chunk + j), t2);
                t3 = hn::MulAdd(levels<Bits>(df, w, e + 3), hn::LoadU(df, xc + (e + 3) * L::chunk + j), t3);
            }
        }
    }
    return hn::Add(hn::Add(t0, t1), hn::Add(t2, t3));
}

// The levels of one group as floats, in word-chunk order.
template <int Bits, int GroupSize, class DF>
void groupLevels(DF df, const std::uint32_t* words, float scale, float bias, float* out) {
    using L = Layout<Bits, GroupSize>;
    const hn::RebindToUnsigned<DF> du;
    const auto lanes = static_cast<int>(hn::Lanes(df));
    const auto s = hn::Set(df, scale);
    const auto b = hn::Set(df, bias);
    for (int c = 0; c < L::wordsPerGroup; c += L::chunk) {
        float* oc = out + c * L::perWord;
        for (int j = 0; j < L::chunk; j += lanes) {
            const auto w = hn::LoadU(du, words + c + j);
            for (int e = 0; e < L::perWord; ++e) hn::StoreU(hn::MulAdd(levels<Bits>(df, w, e), s, b), df, oc + e * L::chunk + j);
        }
    }
}

float biasTerm(const float* biases, const float* groupSums, std::int64_t groups) {
    float total = 0;
    for (std::int64_t g = 0; g < groups; ++g) total += biases[g] * groupSums[g];
    return total;
}

// One row of x: groups are decoded straight into the multiply-adds.
template <int Bits, int GroupSize>
void productOneRow(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x, const float* groupSums,
                   float* out) {
    using L = Layout<Bits, GroupSize>;
    const hn::CappedTag<float, L::chunk> df;
    const std::int64_t groups = w.columns / GroupSize;
    const std::int64_t wordsPerRow = groups * L::wordsPerGroup;
    std::vector<float> scales(static_cast<std::size_t>(groups)), biases(scales.size());
    for (std::int64_t n = first; n < last; ++n) {
        loadTable(w.scales, n * groups, groups, scales.data());
        loadTable(w.biases, n * groups, groups, biases.data());
        const std::uint32_t* row = w.words + n * wordsPerRow;
        hn::Vec<decltype(df)> total = hn::Zero(df);
        for (std::int64_t g = 0; g < groups; ++g) {
            const auto t = groupDot<Bits, GroupSize>(df, row + g * L::wordsPerGroup, x + g * GroupSize);
            total = hn::MulAdd(hn::Set(df, scales[g]), t, total);
        }
        out[n] = hn::GetLane(hn::SumOfLanes(df, total)) + biasTerm(biases.data(), groupSums, groups);
    }
}

// Several rows of x: each group is decoded once into a small buffer that
// every row then multiplies.
template <int Bits, int GroupSize>
void productRows(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x, const float* groupSums,
                 std::int64_t rows, float* out, std::int64_t ldo) {
    using L = Layout<Bits, GroupSize>;
    const hn::CappedTag<float, L::chunk> df;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const std::int64_t groups = w.columns / GroupSize;
    const std::int64_t wordsPerRow = groups * L::wordsPerGroup;
    std::vector<float> biases(static_cast<std::size_t>(groups));
    std::vector<float> scales(biases.size());
    HWY_ALIGN float levelsBuffer[GroupSize];
    HWY_ALIGN float sums[kMaxRows * L::chunk];
    for (std::int64_t n = first; n < last; ++n) {
        loadTable(w.scales, n * groups, groups, scales.data());
        loadTable(w.biases, n * groups, groups, biases.data());
        const std::uint32_t* row = w.words + n * wordsPerRow;
        for (std::int64_t m = 0; m < rows; ++m) hn::Store(hn::Zero(df), df, sums + m * lanes);
        for (std::int64_t g = 0; g < groups; ++g) {
            groupLevels<Bits, GroupSize>(df, row + g * L::wordsPerGroup, 1.0f, 0.0f, levelsBuffer);
            const auto s = hn::Set(df, scales[g]);
            for (std::int64_t m = 0; m < rows; ++m) {
                const float* xg = x + m * w.columns + g * GroupSize;
                auto t0 = hn::Zero(df), t1 = hn::Zero(df);
                for (std::int64_t i = 0; i < GroupSize; i += 2 * lanes) {
                    t0 = hn::MulAdd(hn::Load(df, levelsBuffer + i), hn::LoadU(df, xg + i), t0);
                    t1 = hn::MulAdd(hn::Load(df, levelsBuffer + i + lanes), hn::LoadU(df, xg + i + lanes), t1);
                }
                hn::Store(hn::MulAdd(s, hn::Add(t0, t1), hn::Load(df, sums + m * lanes)), df, sums + m * lanes);
            }
        }
        for (std::int64_t m = 0; m < rows; ++m) {
            out[m * ldo + n] = hn::GetLane(hn::SumOfLanes(df, hn::Load(df, sums + m * lanes))) +
                               biasTerm(biases.data(), groupSums + m * groups, groups);
        }
    }
}

template <int Bits, int GroupSize>
void product(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x, const float* groupSums,
             std::int64_t rows, float* out, std::int64_t ldo) {
    if (rows == 1) return productOneRow<Bits, GroupSize>(w, first, last, x, groupSums, out);
    for (std::int64_t m = 0; m < rows; m += kMaxRows) {
        const std::int64_t count = rows - m < kMaxRows ? rows - m : kMaxRows;
        productRows<Bits, GroupSize>(w, first, last, x + m * w.columns, groupSums + m * (w.columns / GroupSize), count,
                                     out + m * ldo, ldo);
    }
}

template <int Bits, int GroupSize>
void dequantize(const PackedMatrix& w, std::int64_t first, std::int64_t last, float* out) {
    using L = Layout<Bits, GroupSize>;
    const hn::CappedTag<float, L::chunk> df;
    const std::int64_t groups = w.columns / GroupSize;
    std::vector<float> scales(static_cast<std::size_t>(groups)), biases(scales.size());
    for (std::int64_t n = first; n < last; ++n) {
        loadTable(w.scales, n * groups, groups, scales.data());
        loadTable(w.biases, n * groups, groups, biases.data());
        const std::uint32_t* row = w.words + n * groups * L::wordsPerGroup;
        float* target = out + (n - first) * w.columns;
        for (std::int64_t g = 0; g < groups; ++g) {
            groupLevels<Bits, GroupSize>(df, row + g * L::wordsPerGroup, scales[g], biases[g], target + g * GroupSize);
        }
    }
}

void PackedProduct(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x, const float* groupSums,
                   std::int64_t rows, float* out, std::int64_t ldo) {
    switch (w.bits * 1000 + w.groupSize) {
    case 4032: return product<4, 32>(w, first, last, x, groupSums, rows, out, ldo);
    case 4064: return product<4, 64>(w, first, last, x, groupSums, rows, out, ldo);
    case 4128: return product<4, 128>(w, first, last, x, groupSums, rows, out, ldo);
    case 8032: return product<8, 32>(w, first, last, x, groupSums, rows, out, ldo);
    case 8064: return product<8, 64>(w, first, last, x, groupSums, rows, out, ldo);
    default: return product<8, 128>(w, first, last, x, groupSums, rows, out, ldo);
    }
}

void DequantizeChunkOrder(const PackedMatrix& w, std::int64_t first, std::int64_t last, float* out) {
    switch (w.bits * 1000 + w.groupSize) {
    case 4032: return dequantize<4, 32>(w, first, last, out);
    case 4064: return dequantize<4, 64>(w, first, last, out);
    case 4128: return dequantize<4, 128>(w, first, last, out);
    case 8032: return dequantize<8, 32>(w, first, last, out);
    case 8064: return dequantize<8, 64>(w, first, last, out);
    default: return dequantize<8, 128>(w, first, last, out);
    }
}

}  // namespace platform::mlx::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform::mlx::kernels {

HWY_EXPORT(PackedProduct);
HWY_EXPORT(DequantizeChunkOrder);

int chunkWords(int bits, int groupSize) {
    const int wordsPerGroup = groupSize * bits / 32;
    return wordsPerGroup < 8 ? wordsPerGroup : 8;
}

void toChunkOrder(const float* x, std::int64_t rows, std::int64_t columns, int bits, int groupSize, float* out) {
    const int perWord = 32 / bits;
    const int chunk = chunkWords(bits, groupSize);
    const std::int64_t span = static_cast<std::int64_t>(chunk) * perWord;
    for (std::int64_t start = 0; start < rows * columns; start += span) {
        for (int w = 0; w < chunk; ++w) {
            for (int e = 0; e < perWord; ++e) out[start + e * chunk + w] = x[start + w * perWord + e];
        }
    }
}

void packedProduct(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x,
                   const float* groupSums, std::int64_t rows, float* out, std::int64_t ldo) {
    HWY_DYNAMIC_DISPATCH(PackedProduct)(w, first, last, x, groupSums, rows, out, ldo);
}

void dequantizeChunkOrder(const PackedMatrix& w, std::int64_t first, std::int64_t last, float* out) {
    HWY_DYNAMIC_DISPATCH(DequantizeChunkOrder)(w, first, last, out);
}

}  // namespace platform::mlx::kernels
#endif
