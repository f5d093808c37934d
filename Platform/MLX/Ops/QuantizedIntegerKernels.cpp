// Highway leaves the AVX-512 VNNI target (AVX3_DL) out unless asked for it.
#define HWY_WANT_AVX3_DL

#include "Platform/MLX/Ops/QuantizedIntegerKernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Platform/MLX/Ops/Prefetch.hpp"

// Highway compiles this file once per instruction set and picks one at run
// time. The build compiles it without contracting multiplies and adds into
// fused ones, which only some instruction sets have: every form rounds alike.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/MLX/Ops/QuantizedIntegerKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
#if HWY_TARGET == HWY_AVX3_DL
// Highway's AVX3_DL target requires AVX-512 VNNI of the CPU but does not
// enable it for the compiler.
#pragma GCC target("avx512vnni")
#endif
namespace platform::mlx::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Words per step of the float sums; with 4 bits, the even values of a
// step's words take the first 4 · kStepWords bytes of its x.
constexpr std::int64_t kStepWords = 8;
constexpr std::int64_t kEvenBytes = 4 * kStepWords;
// Rows of W whose scales and biases are converted to floats at once.
constexpr std::int64_t kTableRows = 32;
// How far ahead a product asks for its rows, as the float path does.
constexpr std::int64_t kPrefetchBytes = 4096;

// Σ q_x · q_w over each of `count` words, in plain code for any instruction
// set. x holds the words' values in the byte order of QuantizedRows; with
// 4 bits xHigh holds the odd values.
template <int Bits>
void wordSums(const std::uint32_t* words, int count, const std::int8_t* x, const std::int8_t* xHigh,
              std::int32_t* sums) {
    for (int i = 0; i < count; ++i) {
        std::int32_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            const auto byte = static_cast<std::int32_t>((words[i] >> (8 * k)) & 0xFF);
            if constexpr (Bits == 8) {
                sum += byte * x[4 * i + k];
            } else {
                sum += (byte & 0x0F) * x[4 * i + k] + (byte >> 4) * xHigh[4 * i + k];
            }
        }
        sums[i] = sum;
    }
}

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
using Step = hn::CappedTag<std::int32_t, 8>;

__m256i loadBytes(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }

// The same for 8 words at once: with VNNI one instruction multiplies
// unsigned levels by int8 values and adds each word's four products; on
// AVX2 maddubs does pairs of them in int16, which 4-bit levels keep from
// saturating (2 · 15 · 127); 8-bit levels are split into nibbles first.
template <int Bits>
hn::Vec<Step> stepSums(const std::uint32_t* words, const std::int8_t* x, const std::int8_t* xHigh) {
    const __m256i w = loadBytes(words);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
#if HWY_TARGET == HWY_AVX3_DL
    if constexpr (Bits == 8) return {_mm256_dpbusd_epi32(_mm256_setzero_si256(), w, loadBytes(x))};
    const __m256i low = _mm256_dpbusd_epi32(_mm256_setzero_si256(), _mm256_and_si256(w, nibble), loadBytes(x));
    return {_mm256_dpbusd_epi32(low, _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble), loadBytes(xHigh))};
#else
    const __m256i low = _mm256_and_si256(w, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble);
    if constexpr (Bits == 4) {
        const __m256i pairs =
            _mm256_add_epi16(_mm256_maddubs_epi16(low, loadBytes(x)), _mm256_maddubs_epi16(high, loadBytes(xHigh)));
        return {_mm256_madd_epi16(pairs, _mm256_set1_epi16(1))};
    }
    const __m256i lowSums = _mm256_madd_epi16(_mm256_maddubs_epi16(low, loadBytes(x)), _mm256_set1_epi16(1));
    return {_mm256_add_epi32(lowSums, _mm256_madd_epi16(_mm256_maddubs_epi16(high, loadBytes(x)), _mm256_set1_epi16(16)))};
#endif
}

// The scales of the groups that the 8 words from word `word` belong to,
// per lane; 8 words span two groups only with 4 bits in groups of 32.
template <int WordsPerGroup>
hn::Vec<hn::CappedTag<float, 8>> stepScales(const float* scales, std::int64_t word) {
    const hn::CappedTag<float, 8> df;
    const std::int64_t g = word / WordsPerGroup;
    if constexpr (WordsPerGroup >= kStepWords) return hn::Set(df, scales[g]);
    const hn::Half<decltype(df)> dh;
    return hn::Combine(df, hn::Set(dh, scales[g + 1]), hn::Set(dh, scales[g]));
}

// The float sums of the whole steps of a row, lane i holding word i of each step.
template <int Bits, int WordsPerGroup>
void stepTotals(const std::uint32_t* row, std::int64_t words, const std::int8_t* x, const float* scales,
                float* lanes) {
    const hn::CappedTag<float, 8> df;
    auto total = hn::Zero(df);
    for (std::int64_t u = 0; u < words; u += kStepWords) {
        const std::int8_t* xu = x + u * (32 / Bits);
        const auto sums = hn::ConvertTo(df, stepSums<Bits>(row + u, xu, xu + kEvenBytes));
        total = hn::Add(total, hn::Mul(sums, stepScales<WordsPerGroup>(scales, u)));
    }
    hn::Store(total, df, lanes);
}
#else
// The same in plain code.
template <int Bits, int WordsPerGroup>
void stepTotals(const std::uint32_t* row, std::int64_t words, const std::int8_t* x, const float* scales,
                float* lanes) {
    std::fill(lanes, lanes + kStepWords, 0.0f);
    for (std::int64_t u = 0; u < words; u += kStepWords) {
        const std::int8_t* xu = x + u * (32 / Bits);
        std::int32_t sums[kStepWords];
        wordSums<Bits>(row + u, kStepWords, xu, xu + kEvenBytes, sums);
        for (int i = 0; i < kStepWords; ++i) lanes[i] += static_cast<float>(sums[i]) * scales[(u + i) / WordsPerGroup];
    }
}
#endif

// Σ bias_w · Σ x over the groups, four groups a step.
float biasShare(const float* biases, const float* sums, std::int64_t groups) {
    float lanes[4] = {};
    std::int64_t g = 0;
    for (; g + 4 <= groups; g += 4) {
        for (int j = 0; j < 4; ++j) lanes[j] += biases[g + j] * sums[g + j];
    }
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; g < groups; ++g) sum += biases[g] * sums[g];
    return sum;
}

// One row of W times one row of x. `scales` are scale_w · scale_x per
// group. A row that ends in 4 words past its whole steps (4 bits) adds
// them to the first half of the lanes.
template <int Bits, int GroupSize>
float rowDot(const std::uint32_t* row, std::int64_t words, const std::int8_t* x, const float* scales,
             const float* biases, const float* sums, std::int64_t groups) {
    constexpr int wordsPerGroup = GroupSize * Bits / 32;
    const std::int64_t whole = words / kStepWords * kStepWords;
    HWY_ALIGN float lanes[kStepWords];
    stepTotals<Bits, wordsPerGroup>(row, whole, x, scales, lanes);
    if (whole < words) {
        const std::int8_t* xr = x + whole * (32 / Bits);
        std::int32_t sums[4];
        wordSums<Bits>(row + whole, 4, xr, xr + 16, sums);
        for (int i = 0; i < 4; ++i) lanes[i] += static_cast<float>(sums[i]) * scales[whole / wordsPerGroup];
    }
    const float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    return sum + biasShare(biases, sums, groups);
}

template <int Bits, int GroupSize>
void product(const PackedMatrix& w, std::int64_t first, std::int64_t last, const QuantizedRows& x,
             const float* groupSums, float* out, std::int64_t ldo) {
    const std::int64_t groups = w.columns / GroupSize;
    const std::int64_t words = w.columns * Bits / 32;
    std::vector<float> scales(static_cast<std::size_t>(kTableRows * groups));
    std::vector<float> biases(scales.size());
    std::vector<float> combined(static_cast<std::size_t>(groups));
    const std::int64_t ahead = std::max<std::int64_t>(1, kPrefetchBytes / (words * 4));
    for (std::int64_t block = first; block < last; block += kTableRows) {
        const std::int64_t count = std::min(kTableRows, last - block);
        loadGroupTable(w.scales, block * groups, count * groups, scales.data());
        loadGroupTable(w.biases, block * groups, count * groups, biases.data());
        for (std::int64_t n = block; n < block + count; ++n) {
            if (n + ahead < last) prefetchIntoLevel2(w.words + (n + ahead) * words, words * 4);
            const float* rowScales = scales.data() + (n - block) * groups;
            for (std::int64_t m = 0; m < x.rows; ++m) {
                const float* xScales = x.scales.data() + m * groups;
                for (std::int64_t g = 0; g < groups; ++g) combined[g] = rowScales[g] * xScales[g];
                out[m * ldo + n] = rowDot<Bits, GroupSize>(w.words + n * words, words, x.levels.data() + m * w.columns,
                                                           combined.data(), biases.data() + (n - block) * groups,
                                                           groupSums + m * groups, groups);
            }
        }
    }
}

void IntegerProduct(const PackedMatrix& w, std::int64_t first, std::int64_t last, const QuantizedRows& x,
                    const float* groupSums, float* out, std::int64_t ldo) {
    switch (w.bits * 1000 + w.groupSize) {
    case 4032: return product<4, 32>(w, first, last, x, groupSums, out, ldo);
    case 4064: return product<4, 64>(w, first, last, x, groupSums, out, ldo);
    case 4128: return product<4, 128>(w, first, last, x, groupSums, out, ldo);
    case 8032: return product<8, 32>(w, first, last, x, groupSums, out, ldo);
    case 8064: return product<8, 64>(w, first, last, x, groupSums, out, ldo);
    default: return product<8, 128>(w, first, last, x, groupSums, out, ldo);
    }
}

}  // namespace platform::mlx::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform::mlx::kernels {

HWY_EXPORT(IntegerProduct);

namespace {

// Each group of `row` rounded to int8 with the scale of its largest magnitude.
void roundGroups(const float* row, std::int64_t columns, int groupSize, std::int8_t* levels, float* scales) {
    for (std::int64_t g = 0; g < columns / groupSize; ++g) {
        const float* group = row + g * groupSize;
        float largest = 0;
        for (int i = 0; i < groupSize; ++i) largest = std::max(largest, std::fabs(group[i]));
        scales[g] = largest / 127;
        const float inverse = largest > 0 ? 127 / largest : 0;
        for (int i = 0; i < groupSize; ++i) {
            // fmin and fmax also take a NaN to a level; the group's sum keeps it.
            const float level = std::fmin(std::fmax(std::nearbyint(group[i] * inverse), -127.0f), 127.0f);
            levels[g * groupSize + i] = static_cast<std::int8_t>(level);
        }
    }
}

// 4-bit order: for each step of 8 words (or the 4 that end a row), the even
// values of every word, then the odd ones.
void toNibbleOrder(const std::int8_t* levels, std::int64_t columns, std::int8_t* out) {
    const std::int64_t words = columns / 8;
    for (std::int64_t u = 0; u < words; u += 8) {
        const std::int64_t width = std::min<std::int64_t>(8, words - u);
        const std::int8_t* in = levels + u * 8;
        std::int8_t* step = out + u * 8;
        for (std::int64_t i = 0; i < width; ++i) {
            for (int k = 0; k < 4; ++k) {
                step[4 * i + k] = in[8 * i + 2 * k];
                step[4 * width + 4 * i + k] = in[8 * i + 2 * k + 1];
            }
        }
    }
}

}  // namespace

QuantizedRows quantizeRows(const float* x, std::int64_t rows, std::int64_t columns, int bits, int groupSize) {
    QuantizedRows q;
    q.rows = rows;
    q.columns = columns;
    q.levels.resize(static_cast<std::size_t>(rows * columns));
    q.scales.resize(static_cast<std::size_t>(rows * (columns / groupSize)));
    std::vector<std::int8_t> natural(static_cast<std::size_t>(columns));
    for (std::int64_t r = 0; r < rows; ++r) {
        std::int8_t* target = q.levels.data() + r * columns;
        roundGroups(x + r * columns, columns, groupSize, bits == 8 ? target : natural.data(),
                    q.scales.data() + r * (columns / groupSize));
        if (bits == 4) toNibbleOrder(natural.data(), columns, target);
    }
    return q;
}

void integerProduct(const PackedMatrix& w, std::int64_t first, std::int64_t last, const QuantizedRows& x,
                    const float* groupSums, float* out, std::int64_t ldo) {
    HWY_DYNAMIC_DISPATCH(IntegerProduct)(w, first, last, x, groupSums, out, ldo);
}

}  // namespace platform::mlx::kernels
#endif
