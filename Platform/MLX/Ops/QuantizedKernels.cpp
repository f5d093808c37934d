#include "Platform/MLX/Ops/QuantizedKernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Platform/Accelerate/VectorMath.hpp"
#include "Platform/MLX/HalfFloat.hpp"
#include "Platform/MLX/Ops/Prefetch.hpp"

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
constexpr int kChunk = kChunkWords;
constexpr int kMostLanes = HWY_MAX_BYTES / sizeof(float);

template <int Bits, int GroupSize>
struct Layout {
    static constexpr int perWord = 32 / Bits;
    static constexpr int wordsPerGroup = GroupSize / perWord;
    static constexpr std::uint32_t mask = (1u << Bits) - 1;
};

// bfloat16 is the top half of a float: widened and shifted into place.
void widenBfloat16(const std::uint16_t* bits, std::int64_t count, float* out) {
    const hn::ScalableTag<float> df;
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

// The group scales and biases of rows of W as floats, with room past a
// row's end for a whole vector load (lanes beyond a row are never used):
// float32 tables read in place while rows follow, others converted a block
// of rows at a time.
class RowTables {
public:
    RowTables(const PackedMatrix& w, std::int64_t groups, std::int64_t last)
        : w_(w), groups_(groups), last_(last), scales_(static_cast<std::size_t>(kBlockRows * groups + kMostLanes)),
          biases_(scales_.size()) {}

    // Makes row n current; rows are visited in increasing order.
    void load(std::int64_t row) {
        if (w_.scales.type == TableType::float32 && w_.biases.type == TableType::float32 &&
            (w_.outputs - row - 1) * groups_ >= kMostLanes) {
            scalesAt_ = static_cast<const float*>(w_.scales.data) + row * groups_;
            biasesAt_ = static_cast<const float*>(w_.biases.data) + row * groups_;
            return;
        }
        if (row >= first_ + count_) {
            first_ = row;
            count_ = std::min(kBlockRows, last_ - row);
            loadTable(w_.scales, row * groups_, count_ * groups_, scales_.data());
            loadTable(w_.biases, row * groups_, count_ * groups_, biases_.data());
        }
        scalesAt_ = scales_.data() + (row - first_) * groups_;
        biasesAt_ = biases_.data() + (row - first_) * groups_;
    }
    const float* scales() const { return scalesAt_; }
    const float* biases() const { return biasesAt_; }

private:
    static constexpr std::int64_t kBlockRows = 32;

    const PackedMatrix& w_;
    std::int64_t groups_;
    std::int64_t last_;
    std::int64_t first_ = 0;
    std::int64_t count_ = 0;
    const float* scalesAt_ = nullptr;
    const float* biasesAt_ = nullptr;
    std::vector<float> scales_;
    std::vector<float> biases_;
};

template <class DF>
using LaneIndices = decltype(hn::SetTableIndices(DF(), static_cast<const std::int32_t*>(nullptr)));

// Lane i of a vector of words starting at a group's start belongs to group
// i / wordsPerGroup of it (0 for every lane when a group fills the vector).
template <int WordsPerGroup, class DF>
LaneIndices<DF> laneGroups(DF df) {
    HWY_ALIGN std::int32_t groups[kMostLanes];
    for (int i = 0; i < kMostLanes; ++i) groups[i] = i / WordsPerGroup;
    return hn::SetTableIndices(df, groups);
}

// The per-group values of `table` spread over the lanes of the vector of
// words that starts at word `word` of the row.
template <int WordsPerGroup, class DF>
hn::Vec<DF> spread(DF df, const float* table, std::int64_t word, LaneIndices<DF> lanes) {
    return hn::TableLookupLanes(hn::LoadU(df, table + word / WordsPerGroup), lanes);
}

// Value e of every word in `w`, shifted down, as floats.
template <int Bits, class DF, class VU>
hn::Vec<DF> levels(DF df, VU w, int e) {
    const hn::RebindToUnsigned<DF> du;
    const hn::RebindToSigned<DF> di;
    const VU level = hn::And(hn::ShiftRightSame(w, e * Bits), hn::Set(du, (1u << Bits) - 1));
    return hn::ConvertTo(df, hn::BitCast(di, level));
}

// Value e of every word in `w` left where it sits, level · 2^(Bits·e), as
// floats (exact: a level has Bits significant bits). One mask instead of a
// shift and a mask; the top value is shifted down so the result stays a
// positive int. x carries the matching 2^(−Bits·e) (toProductOrder).
template <int Bits, class DF, class VU>
hn::Vec<DF> raisedLevels(DF df, VU w, int e) {
    const hn::RebindToUnsigned<DF> du;
    const hn::RebindToSigned<DF> di;
    if (e == 32 / Bits - 1) return hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<32 - Bits>(w)));
    const VU level = hn::And(w, hn::Set(du, ((1u << Bits) - 1) << (Bits * e)));
    return hn::ConvertTo(df, hn::BitCast(di, level));
}

// Σ over the values of the words at `words` (one vector of them) times x,
// whose value e of each word sits `stride` floats after value e − 1.
// Two accumulators keep the multiply-adds from waiting on each other.
template <int Bits, class DF>
hn::Vec<DF> wordsDot(DF df, const std::uint32_t* words, const float* x, int stride) {
    const hn::RebindToUnsigned<DF> du;
    const auto w = hn::LoadU(du, words);
    hn::Vec<DF> t0 = hn::Zero(df), t1 = hn::Zero(df);
    for (int e = 0; e < 32 / Bits; e += 2) {
        t0 = hn::MulAdd(raisedLevels<Bits>(df, w, e), hn::LoadU(df, x + e * stride), t0);
        t1 = hn::MulAdd(raisedLevels<Bits>(df, w, e + 1), hn::LoadU(df, x + (e + 1) * stride), t1);
    }
    return hn::Add(t0, t1);
}

template <class DF>
float dot(DF df, const float* a, const float* b, std::int64_t count) {
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(df));
    hn::Vec<DF> sum = hn::Zero(df);
    std::int64_t i = 0;
    for (; i + lanes <= count; i += lanes) sum = hn::MulAdd(hn::LoadU(df, a + i), hn::LoadU(df, b + i), sum);
    float total = hn::GetLane(hn::SumOfLanes(df, sum));
    for (; i < count; ++i) total += a[i] * b[i];
    return total;
}

// One row of W times one row of x (in product order): the levels are decoded
// straight into the multiply-adds and each vector's sum scaled by the
// scales of the groups its lanes hold; the biases' share joins the same
// sum, so a row ends in a single reduction. The rest of a row after its
// whole chunks is taken four words at a time (four words never span two
// groups).
template <int Bits, int GroupSize, class DF>
float rowDot(DF df, LaneIndices<DF> groupsOfLanes, const std::uint32_t* row, std::int64_t wordsPerRow,
             const float* x, const RowTables& tables, std::int64_t groups, const float* groupSums) {
    using L = Layout<Bits, GroupSize>;
    const auto lanes = static_cast<int>(hn::Lanes(df));
    const std::int64_t whole = wordsPerRow / kChunk * kChunk;
    hn::Vec<DF> total = hn::Zero(df);
    for (std::int64_t c = 0; c < whole; c += kChunk) {
        const float* xc = x + c * L::perWord;
        for (int j = 0; j < kChunk; j += lanes) {
            const auto t = wordsDot<Bits>(df, row + c + j, xc + j, kChunk);
            total = hn::MulAdd(spread<L::wordsPerGroup>(df, tables.scales(), c + j, groupsOfLanes), t, total);
        }
    }
    std::int64_t g = 0;
    for (; g + lanes <= groups; g += lanes) {
        total = hn::MulAdd(hn::LoadU(df, tables.biases() + g), hn::LoadU(df, groupSums + g), total);
    }
    float sum = hn::GetLane(hn::SumOfLanes(df, total));
    for (; g < groups; ++g) sum += tables.biases()[g] * groupSums[g];
    if (whole == wordsPerRow) return sum;
    const hn::CappedTag<float, 4> d4;
    hn::Vec<decltype(d4)> rest = hn::Zero(d4);
    const auto width = static_cast<int>(wordsPerRow - whole);
    const float* xr = x + whole * L::perWord;
    for (int j = 0; j < width; j += static_cast<int>(hn::Lanes(d4))) {
        const auto t = wordsDot<Bits>(d4, row + whole + j, xr + j, width);
        rest = hn::MulAdd(hn::Set(d4, tables.scales()[(whole + j) / L::wordsPerGroup]), t, rest);
    }
    return sum + hn::GetLane(hn::SumOfLanes(d4, rest));
}

// How far ahead the one-row product asks for its rows.
constexpr std::int64_t kPrefetchBytes = 4096;

template <int Bits, int GroupSize>
void productOneRow(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x, const float* groupSums,
                   float* out) {
    using L = Layout<Bits, GroupSize>;
    const hn::ScalableTag<float> df;
    const auto groupsOfLanes = laneGroups<L::wordsPerGroup>(df);
    const std::int64_t groups = w.columns / GroupSize;
    const std::int64_t wordsPerRow = groups * L::wordsPerGroup;
    RowTables tables(w, groups, last);
    const std::int64_t ahead = std::max<std::int64_t>(1, kPrefetchBytes / (wordsPerRow * 4));
    for (std::int64_t n = first; n < last; ++n) {
        if (n + ahead < last) prefetchIntoLevel2(w.words + (n + ahead) * wordsPerRow, wordsPerRow * 4);
        tables.load(n);
        out[n] = rowDot<Bits, GroupSize>(df, groupsOfLanes, w.words + n * wordsPerRow, wordsPerRow, x, tables, groups,
                                         groupSums);
    }
}

// The raised levels of one chunk of `width` words into `out`, in product order.
template <int Bits, class DF>
void chunkLevels(DF df, const std::uint32_t* words, int width, float* out) {
    const hn::RebindToUnsigned<DF> du;
    const auto lanes = static_cast<int>(hn::Lanes(df));
    for (int j = 0; j < width; j += lanes) {
        const auto w = hn::LoadU(du, words + j);
        for (int e = 0; e < 32 / Bits; ++e) hn::StoreU(raisedLevels<Bits>(df, w, e), df, out + e * width + j);
    }
}

// Several rows of x: each chunk is decoded once into a small buffer that
// every row then multiplies.
template <int Bits, int GroupSize>
void productRows(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x, const float* groupSums,
                 std::int64_t rows, float* out, std::int64_t ldo) {
    using L = Layout<Bits, GroupSize>;
    const hn::CappedTag<float, 4> df;  // four words never span two groups
    const auto lanes = static_cast<int>(hn::Lanes(df));
    const std::int64_t groups = w.columns / GroupSize;
    const std::int64_t wordsPerRow = groups * L::wordsPerGroup;
    RowTables tables(w, groups, last);
    HWY_ALIGN float decoded[kChunk * L::perWord];
    HWY_ALIGN float sums[kMaxRows * 4];
    for (std::int64_t n = first; n < last; ++n) {
        tables.load(n);
        const std::uint32_t* row = w.words + n * wordsPerRow;
        for (std::int64_t m = 0; m < rows; ++m) hn::Store(hn::Zero(df), df, sums + m * lanes);
        for (std::int64_t c = 0; c < wordsPerRow; c += kChunk) {
            const int width = static_cast<int>(std::min<std::int64_t>(kChunk, wordsPerRow - c));
            chunkLevels<Bits>(df, row + c, width, decoded);
            for (int j = 0; j < width; j += lanes) {
                const auto s = hn::Set(df, tables.scales()[(c + j) / L::wordsPerGroup]);
                for (std::int64_t m = 0; m < rows; ++m) {
                    const float* xc = x + m * w.columns + c * L::perWord + j;
                    auto t0 = hn::Zero(df), t1 = hn::Zero(df);
                    for (int e = 0; e < L::perWord; e += 2) {
                        t0 = hn::MulAdd(hn::Load(df, decoded + e * width + j), hn::LoadU(df, xc + e * width), t0);
                        t1 = hn::MulAdd(hn::Load(df, decoded + (e + 1) * width + j), hn::LoadU(df, xc + (e + 1) * width), t1);
                    }
                    hn::Store(hn::MulAdd(s, hn::Add(t0, t1), hn::Load(df, sums + m * lanes)), df, sums + m * lanes);
                }
            }
        }
        const hn::ScalableTag<float> dfull;
        for (std::int64_t m = 0; m < rows; ++m) {
            out[m * ldo + n] = hn::GetLane(hn::SumOfLanes(df, hn::Load(df, sums + m * lanes))) +
                               dot(dfull, tables.biases(), groupSums + m * groups, groups);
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

// Rows of W as floats in chunk order: the true levels (shifted down) times
// the scale plus the bias of each lane's group.
template <int Bits, int GroupSize>
void dequantize(const PackedMatrix& w, std::int64_t first, std::int64_t last, float* out) {
    using L = Layout<Bits, GroupSize>;
    const hn::CappedTag<float, 4> df;  // four words never span two groups
    const hn::RebindToUnsigned<decltype(df)> du;
    const auto lanes = static_cast<int>(hn::Lanes(df));
    const std::int64_t groups = w.columns / GroupSize;
    const std::int64_t wordsPerRow = groups * L::wordsPerGroup;
    RowTables tables(w, groups, last);
    for (std::int64_t n = first; n < last; ++n) {
        tables.load(n);
        const std::uint32_t* row = w.words + n * wordsPerRow;
        float* target = out + (n - first) * w.columns;
        for (std::int64_t c = 0; c < wordsPerRow; c += kChunk) {
            const int width = static_cast<int>(std::min<std::int64_t>(kChunk, wordsPerRow - c));
            float* oc = target + c * L::perWord;
            for (int j = 0; j < width; j += lanes) {
                const std::int64_t g = (c + j) / L::wordsPerGroup;
                const auto s = hn::Set(df, tables.scales()[g]);
                const auto b = hn::Set(df, tables.biases()[g]);
                const auto words = hn::LoadU(du, row + c + j);
                for (int e = 0; e < L::perWord; ++e) {
                    hn::StoreU(hn::MulAdd(levels<Bits>(df, words, e), s, b), df, oc + e * width + j);
                }
            }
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

void LoadGroupTable(const GroupTable& table, std::int64_t offset, std::int64_t count, float* out) {
    loadTable(table, offset, count, out);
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
HWY_EXPORT(LoadGroupTable);

namespace {

// Chunk order, each value e of a word multiplied by factors[e].
void reorder(const float* x, std::int64_t rows, std::int64_t columns, int bits, const float* factors, float* out) {
    const int perWord = 32 / bits;
    const std::int64_t wordsPerRow = columns / perWord;
    for (std::int64_t r = 0; r < rows; ++r) {
        const float* source = x + r * columns;
        float* target = out + r * columns;
        for (std::int64_t c = 0; c < wordsPerRow; c += kChunkWords) {
            const std::int64_t width = std::min<std::int64_t>(kChunkWords, wordsPerRow - c);
            const float* chunk = source + c * perWord;
            float* ordered = target + c * perWord;
            for (int e = 0; e < perWord; ++e) {
                for (std::int64_t w = 0; w < width; ++w) ordered[e * width + w] = chunk[w * perWord + e] * factors[e];
            }
        }
    }
}

}  // namespace

void toChunkOrder(const float* x, std::int64_t rows, std::int64_t columns, int bits, float* out) {
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    reorder(x, rows, columns, bits, ones, out);
}

void toProductOrder(const float* x, std::int64_t rows, std::int64_t columns, int bits, float* out) {
    const int perWord = 32 / bits;
    float factors[8] = {};
    for (int e = 0; e < perWord; ++e) factors[e] = e + 1 < perWord ? std::ldexp(1.0f, -bits * e) : 1.0f;
    reorder(x, rows, columns, bits, factors, out);
}

void packedProduct(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x,
                   const float* groupSums, std::int64_t rows, float* out, std::int64_t ldo) {
    HWY_DYNAMIC_DISPATCH(PackedProduct)(w, first, last, x, groupSums, rows, out, ldo);
}

void dequantizeChunkOrder(const PackedMatrix& w, std::int64_t first, std::int64_t last, float* out) {
    HWY_DYNAMIC_DISPATCH(DequantizeChunkOrder)(w, first, last, out);
}

void loadGroupTable(const GroupTable& table, std::int64_t offset, std::int64_t count, float* out) {
    HWY_DYNAMIC_DISPATCH(LoadGroupTable)(table, offset, count, out);
}

}  // namespace platform::mlx::kernels
#endif
