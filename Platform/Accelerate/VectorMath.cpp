#include "Platform/Accelerate/VectorMath.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

// Highway compiles this file once per instruction set and picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Accelerate/VectorMath.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace platform::accelerate::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

// Calls f on every full vector of [in, in + count) and once on the
// remaining tail, padded with `pad`.
template <typename F>
void forEachVector(const float* in, float* out, std::size_t count, float pad, F f) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) hn::StoreU(f(hn::LoadU(d, in + i)), d, out + i);
    if (i == count) return;
    HWY_ALIGN float tail[HWY_MAX_BYTES / sizeof(float)];
    for (std::size_t j = 0; j < lanes; ++j) tail[j] = i + j < count ? in[i + j] : pad;
    hn::Store(f(hn::Load(d, tail)), d, tail);
    for (std::size_t j = 0; i + j < count; ++j) out[i + j] = tail[j];
}

// Highway's exp covers [-FLT_MAX, 104]; below -88 the result is zero anyway,
// and masked scores of -inf must come out as zero too.
V exp(D d, V x) {
    const V floor = hn::Set(d, -88.0f);
    return hn::IfThenZeroElse(hn::Lt(x, floor), hn::Exp(d, hn::Max(x, floor)));
}

// e^x for the shifted scores of a softmax, x ≤ 0 but for rounding: with no
// large exponents to cover, 2^n goes straight into the exponent bits and the
// rounding to n comes from adding 1.5·2^23, about half the work of Exp. The
// polynomial is Highway's (a few ulp); below -87 (2^n no longer a normal
// float) and for hidden scores of -inf the weight is zero.
V expOfShifted(D d, V x) {
    const hn::RebindToSigned<D> di;
    const V shifter = hn::Set(d, 12582912.0f + 127.0f);  // 1.5·2^23, biased by the exponent's 127
    const V t = hn::MulAdd(x, hn::Set(d, 1.44269504088896341f), shifter);
    const V n = hn::Sub(t, shifter);
    V r = hn::MulAdd(n, hn::Set(d, -0.693145751953125f), x);
    r = hn::MulAdd(n, hn::Set(d, -1.428606765330187045e-6f), r);
    V p = hn::Set(d, 0.000198527617612853646278381f);
    p = hn::MulAdd(p, r, hn::Set(d, 0.00139304355252534151077271f));
    p = hn::MulAdd(p, r, hn::Set(d, 0.00833336077630519866943359f));
    p = hn::MulAdd(p, r, hn::Set(d, 0.0416664853692054748535156f));
    p = hn::MulAdd(p, r, hn::Set(d, 0.166666671633720397949219f));
    p = hn::MulAdd(p, r, hn::Set(d, 0.5f));
    const V expR = hn::Add(hn::MulAdd(p, hn::Mul(r, r), r), hn::Set(d, 1.0f));
    const V twoToN = hn::BitCast(d, hn::ShiftLeft<23>(hn::BitCast(di, t)));
    return hn::IfThenZeroElse(hn::Lt(x, hn::Set(d, -87.0f)), hn::Mul(expR, twoToN));
}

// Abramowitz and Stegun 7.1.26 with its exp done in vectors.
V erf(D d, V x) {
    const V a = hn::Abs(x);
    const V t = hn::Div(hn::Set(d, 1.0f), hn::MulAdd(hn::Set(d, 0.3275911f), a, hn::Set(d, 1.0f)));
    V poly = hn::Set(d, 1.061405429f);
    poly = hn::MulAdd(poly, t, hn::Set(d, -1.453152027f));
    poly = hn::MulAdd(poly, t, hn::Set(d, 1.421413741f));
    poly = hn::MulAdd(poly, t, hn::Set(d, -0.284496736f));
    poly = hn::MulAdd(poly, t, hn::Set(d, 0.254829592f));
    poly = hn::Mul(poly, t);
    const V y = hn::NegMulAdd(poly, exp(d, hn::Neg(hn::Mul(a, a))), hn::Set(d, 1.0f));
    return hn::CopySign(y, x);
}

// NaN stays NaN, which the clamp in exp would otherwise hide.
void ExpLoop(const float* in, float* out, std::size_t count) {
    const D d;
    forEachVector(in, out, count, 0.0f, [d](V x) { return hn::IfThenElse(hn::IsNaN(x), x, exp(d, x)); });
}

void GeluExactLoop(const float* in, float* out, std::size_t count) {
    const D d;
    forEachVector(in, out, count, 0.0f, [d](V x) {
        const V half = hn::Set(d, 0.5f);
        const V phi = hn::MulAdd(half, erf(d, hn::Mul(x, hn::Set(d, 0.70710678118654752f))), half);
        return hn::Mul(x, phi);
    });
}

void GeluTanhLoop(const float* in, float* out, std::size_t count) {
    const D d;
    forEachVector(in, out, count, 0.0f, [d](V x) {
        const V inner = hn::Mul(hn::Set(d, 0.79788456080286536f), hn::MulAdd(hn::Mul(hn::Set(d, 0.044715f), x), hn::Mul(x, x), x));
        const V half = hn::Mul(hn::Set(d, 0.5f), x);
        return hn::MulAdd(half, hn::Tanh(d, inner), half);
    });
}

void SoftmaxLoop(float* row, std::size_t count, float scale) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const float lowest = -std::numeric_limits<float>::infinity();
    V largest = hn::Set(d, lowest);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) largest = hn::Max(largest, hn::LoadU(d, row + i));
    float top = hn::GetLane(hn::MaxOfLanes(d, largest));
    for (; i < count; ++i) top = std::fmax(top, row[i]);
    top *= scale;
    if (std::isinf(top) && top < 0) top = 0;
    V total = hn::Zero(d);
    const V offset = hn::Set(d, -top);
    const V factor = hn::Set(d, scale);
    forEachVector(row, row, count, lowest, [&](V x) {
        const V e = expOfShifted(d, hn::MulAdd(x, factor, offset));
        total = hn::Add(total, e);
        return e;
    });
    const V reciprocal = hn::Set(d, 1.0f / hn::GetLane(hn::SumOfLanes(d, total)));
    forEachVector(row, row, count, 0.0f, [&](V x) { return hn::Mul(x, reciprocal); });
}

void HalfToFloatLoop(const std::uint16_t* in, float* out, std::size_t count) {
    const D d;
    const hn::Rebind<hwy::float16_t, D> dh;
    const std::size_t lanes = hn::Lanes(d);
    const auto* halves = reinterpret_cast<const hwy::float16_t*>(in);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) hn::StoreU(hn::PromoteTo(d, hn::LoadU(dh, halves + i)), d, out + i);
    if (i == count) return;
    HWY_ALIGN hwy::float16_t tail[HWY_MAX_BYTES / sizeof(float)] = {};
    HWY_ALIGN float converted[HWY_MAX_BYTES / sizeof(float)];
    for (std::size_t j = 0; i + j < count; ++j) tail[j] = halves[i + j];
    hn::Store(hn::PromoteTo(d, hn::Load(dh, tail)), d, converted);
    for (std::size_t j = 0; i + j < count; ++j) out[i + j] = converted[j];
}

// Only where the CPU converts (F16C): Highway's emulation elsewhere truncates
// rather than rounding to nearest even.
bool FloatToHalfLoop(const float* in, std::uint16_t* out, std::size_t count) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2 && !defined(HWY_DISABLE_F16C)
    const D d;
    const hn::Rebind<hwy::float16_t, D> dh;
    const std::size_t lanes = hn::Lanes(d);
    auto* halves = reinterpret_cast<hwy::float16_t*>(out);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) hn::StoreU(hn::DemoteTo(dh, hn::LoadU(d, in + i)), dh, halves + i);
    if (i == count) return true;
    HWY_ALIGN float tail[HWY_MAX_BYTES / sizeof(float)] = {};
    HWY_ALIGN hwy::float16_t converted[HWY_MAX_BYTES / sizeof(float)];
    for (std::size_t j = 0; i + j < count; ++j) tail[j] = in[i + j];
    hn::Store(hn::DemoteTo(dh, hn::Load(d, tail)), dh, converted);
    for (std::size_t j = 0; i + j < count; ++j) halves[i + j] = converted[j];
    return true;
#else
    (void)in;
    (void)out;
    (void)count;
    return false;
#endif
}

float dotHalf(const float* x, const hwy::float16_t* w, std::size_t k) {
    const D d;
    const hn::Rebind<hwy::float16_t, D> dh;
    const std::size_t lanes = hn::Lanes(d);
    V sum0 = hn::Zero(d), sum1 = hn::Zero(d);
    std::size_t j = 0;
    for (; j + 2 * lanes <= k; j += 2 * lanes) {
        sum0 = hn::MulAdd(hn::LoadU(d, x + j), hn::PromoteTo(d, hn::LoadU(dh, w + j)), sum0);
        sum1 = hn::MulAdd(hn::LoadU(d, x + j + lanes), hn::PromoteTo(d, hn::LoadU(dh, w + j + lanes)), sum1);
    }
    for (; j + lanes <= k; j += lanes) sum0 = hn::MulAdd(hn::LoadU(d, x + j), hn::PromoteTo(d, hn::LoadU(dh, w + j)), sum0);
    float total = hn::GetLane(hn::SumOfLanes(d, hn::Add(sum0, sum1)));
    if (j < k) {
        HWY_ALIGN float tail[HWY_MAX_BYTES / sizeof(float)];
        HalfToFloatLoop(reinterpret_cast<const std::uint16_t*>(w + j), tail, k - j);
        for (std::size_t t = 0; j + t < k; ++t) total += x[j + t] * tail[t];
    }
    return total;
}

void DotHalfRowsLoop(const float* x, std::size_t m, const std::uint16_t* w, std::size_t rows, std::size_t k, float* out,
                     std::size_t ldo) {
    const auto* halves = reinterpret_cast<const hwy::float16_t*>(w);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t i = 0; i < m; ++i) out[i * ldo + r] = dotHalf(x + i * k, halves + r * k, k);
    }
}

void MatrixVectorHalfLoop(const std::uint16_t* a, std::size_t rows, std::size_t columns, std::size_t lda, const float* x,
                          float* y) {
    const auto* halves = reinterpret_cast<const hwy::float16_t*>(a);
    for (std::size_t r = 0; r < rows; ++r) y[r] = dotHalf(x, halves + r * lda, columns);
}

// y[c] = Σ_r x[r]·A[r, c]: four vectors of y stay in registers while the rows stream past.
void TransposedMatrixVectorHalfLoop(const std::uint16_t* a, std::size_t rows, std::size_t columns, std::size_t lda,
                                    const float* x, float* y) {
    const D d;
    const hn::Rebind<hwy::float16_t, D> dh;
    const std::size_t lanes = hn::Lanes(d);
    const auto* halves = reinterpret_cast<const hwy::float16_t*>(a);
    std::size_t c = 0;
    for (; c + 4 * lanes <= columns; c += 4 * lanes) {
        V sum0 = hn::Zero(d), sum1 = hn::Zero(d), sum2 = hn::Zero(d), sum3 = hn::Zero(d);
        for (std::size_t r = 0; r < rows; ++r) {
            const hwy::float16_t* row = halves + r * lda + c;
            const V weight = hn::Set(d, x[r]);
            sum0 = hn::MulAdd(weight, hn::PromoteTo(d, hn::LoadU(dh, row)), sum0);
            sum1 = hn::MulAdd(weight, hn::PromoteTo(d, hn::LoadU(dh, row + lanes)), sum1);
            sum2 = hn::MulAdd(weight, hn::PromoteTo(d, hn::LoadU(dh, row + 2 * lanes)), sum2);
            sum3 = hn::MulAdd(weight, hn::PromoteTo(d, hn::LoadU(dh, row + 3 * lanes)), sum3);
        }
        hn::StoreU(sum0, d, y + c);
        hn::StoreU(sum1, d, y + c + lanes);
        hn::StoreU(sum2, d, y + c + 2 * lanes);
        hn::StoreU(sum3, d, y + c + 3 * lanes);
    }
    for (; c + lanes <= columns; c += lanes) {
        V sum = hn::Zero(d);
        for (std::size_t r = 0; r < rows; ++r) {
            sum = hn::MulAdd(hn::Set(d, x[r]), hn::PromoteTo(d, hn::LoadU(dh, halves + r * lda + c)), sum);
        }
        hn::StoreU(sum, d, y + c);
    }
    if (c == columns) return;
    HWY_ALIGN float tail[HWY_MAX_BYTES / sizeof(float)];
    for (std::size_t j = c; j < columns; ++j) y[j] = 0.0f;
    for (std::size_t r = 0; r < rows; ++r) {
        HalfToFloatLoop(a + r * lda + c, tail, columns - c);
        for (std::size_t j = c; j < columns; ++j) y[j] += x[r] * tail[j - c];
    }
}

}  // namespace platform::accelerate::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform::accelerate {

HWY_EXPORT(ExpLoop);
HWY_EXPORT(GeluExactLoop);
HWY_EXPORT(GeluTanhLoop);
HWY_EXPORT(SoftmaxLoop);
HWY_EXPORT(HalfToFloatLoop);
HWY_EXPORT(FloatToHalfLoop);
HWY_EXPORT(DotHalfRowsLoop);
HWY_EXPORT(MatrixVectorHalfLoop);
HWY_EXPORT(TransposedMatrixVectorHalfLoop);

void halfToFloat(const std::uint16_t* in, float* out, std::int64_t count) {
    if (count > 0) HWY_DYNAMIC_DISPATCH(HalfToFloatLoop)(in, out, static_cast<std::size_t>(count));
}

bool floatToHalf(const float* in, std::uint16_t* out, std::int64_t count) {
    return count <= 0 || HWY_DYNAMIC_DISPATCH(FloatToHalfLoop)(in, out, static_cast<std::size_t>(count));
}

void dotHalfRows(const float* x, std::int64_t m, const std::uint16_t* w, std::int64_t rows, std::int64_t k, float* out,
                 std::int64_t ldo) {
    HWY_DYNAMIC_DISPATCH(DotHalfRowsLoop)(x, static_cast<std::size_t>(m), w, static_cast<std::size_t>(rows),
                                          static_cast<std::size_t>(k), out, static_cast<std::size_t>(ldo));
}

void matrixVectorHalf(bool transpose, std::int64_t rows, std::int64_t columns, const std::uint16_t* a, std::int64_t lda,
                      const float* x, float* y) {
    if (rows <= 0 || columns <= 0) {
        for (std::int64_t i = 0; i < (transpose ? columns : rows); ++i) y[i] = 0.0f;
        return;
    }
    const auto r = static_cast<std::size_t>(rows), c = static_cast<std::size_t>(columns), stride = static_cast<std::size_t>(lda);
    if (transpose) {
        HWY_DYNAMIC_DISPATCH(TransposedMatrixVectorHalfLoop)(a, r, c, stride, x, y);
    } else {
        HWY_DYNAMIC_DISPATCH(MatrixVectorHalfLoop)(a, r, c, stride, x, y);
    }
}

void vexp(const float* in, float* out, std::int64_t count) {
    if (count > 0) HWY_DYNAMIC_DISPATCH(ExpLoop)(in, out, static_cast<std::size_t>(count));
}

void geluExact(const float* in, float* out, std::int64_t count) {
    HWY_DYNAMIC_DISPATCH(GeluExactLoop)(in, out, static_cast<std::size_t>(count));
}

void geluTanh(const float* in, float* out, std::int64_t count) {
    HWY_DYNAMIC_DISPATCH(GeluTanhLoop)(in, out, static_cast<std::size_t>(count));
}

void softmaxRow(float* row, std::int64_t count, float scale) {
    if (count <= 0) return;
    HWY_DYNAMIC_DISPATCH(SoftmaxLoop)(row, static_cast<std::size_t>(count), scale);
}

}  // namespace platform::accelerate
#endif
