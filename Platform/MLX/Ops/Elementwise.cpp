#include "Platform/MLX/Ops/Elementwise.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace platform::mlx {

namespace {

enum class BinaryOp {
    add,
    subtract,
    multiply,
    divide,
    maximum,
    minimum,
    power,
    equal,
    notEqual,
    less,
    lessEqual,
    greater,
    greaterEqual,
    logicalAnd,
    logicalOr,
};

bool isComparison(BinaryOp op) { return op >= BinaryOp::equal; }

// Strides of `inputShape` read against `outShape`: 0 along broadcast axes.
Strides broadcastStrides(const Shape& inputShape, const Shape& outShape) {
    const Strides own = rowMajorStrides(inputShape);
    Strides result(outShape.size(), 0);
    const std::size_t lead = outShape.size() - inputShape.size();
    for (std::size_t i = 0; i < inputShape.size(); ++i) {
        result[lead + i] = inputShape[i] == 1 ? 0 : own[i];
    }
    return result;
}

// out[i] = f(a[..], b[..]) over the broadcast shape, row by row.
template <class T, class Out, class F>
void broadcastLoop(const T* a, const Shape& aShape, const T* b, const Shape& bShape, Out* out,
                   const Shape& outShape, F f) {
    const std::int64_t total = shapeSize(outShape);
    if (total == 0) return;
    if (aShape == bShape) {
        detail::forRange(total, 1, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i) out[i] = f(a[i], b[i]);
        });
        return;
    }
    const Strides sa = broadcastStrides(aShape, outShape);
    const Strides sb = broadcastStrides(bShape, outShape);
    const int ndim = static_cast<int>(outShape.size());
    const std::int64_t inner = ndim == 0 ? 1 : outShape.back();
    const std::int64_t ia = ndim == 0 ? 0 : sa.back();
    const std::int64_t ib = ndim == 0 ? 0 : sb.back();
    detail::forRange(total / inner, inner, [&](std::int64_t rowBegin, std::int64_t rowEnd) {
        for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
            std::int64_t oa = 0;
            std::int64_t ob = 0;
            std::int64_t rest = row;
            for (int axis = ndim - 2; axis >= 0; --axis) {
                const std::int64_t index = rest % outShape[axis];
                rest /= outShape[axis];
                oa += index * sa[axis];
                ob += index * sb[axis];
            }
            Out* target = out + row * inner;
            for (std::int64_t i = 0; i < inner; ++i) target[i] = f(a[oa + i * ia], b[ob + i * ib]);
        }
    });
}

template <class T, class Out>
void runBinary(BinaryOp op, const T* a, const Shape& aShape, const T* b, const Shape& bShape, Out* out,
               const Shape& outShape) {
    auto loop = [&](auto f) { broadcastLoop(a, aShape, b, bShape, out, outShape, f); };
    switch (op) {
    case BinaryOp::add: return loop([](T x, T y) { return static_cast<Out>(x + y); });
    case BinaryOp::subtract: return loop([](T x, T y) { return static_cast<Out>(x - y); });
    case BinaryOp::multiply: return loop([](T x, T y) { return static_cast<Out>(x * y); });
    case BinaryOp::divide: return loop([](T x, T y) { return static_cast<Out>(x / y); });
    case BinaryOp::maximum: return loop([](T x, T y) { return static_cast<Out>(x > y || x != x ? x : y); });
    case BinaryOp::minimum: return loop([](T x, T y) { return static_cast<Out>(x < y || x != x ? x : y); });
    case BinaryOp::power: return loop([](T x, T y) { return static_cast<Out>(std::pow(x, y)); });
    case BinaryOp::equal: return loop([](T x, T y) { return static_cast<Out>(x == y); });
    case BinaryOp::notEqual: return loop([](T x, T y) { return static_cast<Out>(x != y); });
    case BinaryOp::less: return loop([](T x, T y) { return static_cast<Out>(x < y); });
    case BinaryOp::lessEqual: return loop([](T x, T y) { return static_cast<Out>(x <= y); });
    case BinaryOp::greater: return loop([](T x, T y) { return static_cast<Out>(x > y); });
    case BinaryOp::greaterEqual: return loop([](T x, T y) { return static_cast<Out>(x >= y); });
    case BinaryOp::logicalAnd: return loop([](T x, T y) { return static_cast<Out>(x != 0 && y != 0); });
    case BinaryOp::logicalOr: return loop([](T x, T y) { return static_cast<Out>(x != 0 || y != 0); });
    }
}

MLXArray binary(BinaryOp op, const MLXArray& a, const MLXArray& b, std::optional<Dtype> resultType = {}) {
    const Shape outShape = broadcastShapes(a.shape(), b.shape());
    Dtype computeType = promoteTypes(a.dtype(), b.dtype());
    if (op == BinaryOp::divide || op == BinaryOp::power) computeType = detail::floatResultType(computeType);
    if (resultType && isFloating(*resultType)) computeType = *resultType;
    const Dtype outType = isComparison(op) ? Dtype::boolean : resultType.value_or(computeType);

    if (isFloating(computeType)) {
        detail::FloatBuffer fa(a);
        detail::FloatBuffer fb(b);
        if (isComparison(op)) {
            MLXArray result = MLXArray::allocate(outShape, Dtype::boolean);
            runBinary(op, fa.data(), a.shape(), fb.data(), b.shape(), result.mutableData<std::uint8_t>(),
                      outShape);
            return result;
        }
        return detail::makeFloatArray(outShape, outType, [&](float* out) {
            runBinary(op, fa.data(), a.shape(), fb.data(), b.shape(), out, outShape);
        });
    }
    const std::vector<std::int64_t> ia = detail::readVector<std::int64_t>(a);
    const std::vector<std::int64_t> ib = detail::readVector<std::int64_t>(b);
    std::vector<std::int64_t> out(static_cast<std::size_t>(shapeSize(outShape)));
    runBinary(op, ia.data(), a.shape(), ib.data(), b.shape(), out.data(), outShape);
    return detail::arrayFromValues(out.data(), outShape, outType);
}

bool isWholeNumber(double value) { return std::isfinite(value) && std::floor(value) == value; }

Dtype scalarType(const MLXArray& like, double value) {
    if (isFloating(like.dtype())) return like.dtype();
    if (!isWholeNumber(value)) return Dtype::float32;
    return like.dtype() == Dtype::boolean ? Dtype::int32 : like.dtype();
}

// The scalar is kept in float32 (or int32) so that no precision is lost
// before the arithmetic; the result then takes the array's type.
MLXArray withScalar(BinaryOp op, const MLXArray& a, double value, bool scalarFirst) {
    const Dtype type = scalarType(a, value);
    const MLXArray s = MLXArray::scalar(value, isFloating(type) ? Dtype::float32 : Dtype::int32);
    return scalarFirst ? binary(op, s, a, type) : binary(op, a, s, type);
}

}  // namespace

MLXArray add(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::add, a, b); }
MLXArray subtract(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::subtract, a, b); }
MLXArray multiply(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::multiply, a, b); }
MLXArray divide(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::divide, a, b); }
MLXArray maximum(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::maximum, a, b); }
MLXArray minimum(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::minimum, a, b); }
MLXArray power(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::power, a, b); }
MLXArray equal(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::equal, a, b); }
MLXArray notEqual(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::notEqual, a, b); }
MLXArray less(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::less, a, b); }
MLXArray lessEqual(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::lessEqual, a, b); }
MLXArray greater(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::greater, a, b); }
MLXArray greaterEqual(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::greaterEqual, a, b); }
MLXArray logicalAnd(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::logicalAnd, a, b); }
MLXArray logicalOr(const MLXArray& a, const MLXArray& b) { return binary(BinaryOp::logicalOr, a, b); }
MLXArray logicalNot(const MLXArray& a) { return equal(a.astype(Dtype::boolean), MLXArray::scalar(0, Dtype::boolean)); }

MLXArray where(const MLXArray& condition, const MLXArray& a, const MLXArray& b) {
    const Shape outShape = broadcastShapes(condition.shape(), broadcastShapes(a.shape(), b.shape()));
    const Dtype type = promoteTypes(a.dtype(), b.dtype());
    const MLXArray c = broadcastTo(condition.astype(Dtype::boolean), outShape).contiguous();
    const MLXArray x = broadcastTo(a.astype(type), outShape).contiguous();
    const MLXArray y = broadcastTo(b.astype(type), outShape).contiguous();
    MLXArray result = MLXArray::allocate(outShape, type);
    const std::uint8_t* flags = c.data<std::uint8_t>();
    const std::size_t width = itemSize(type);
    const std::byte* xs = x.storage()->data() + x.offset() * width;
    const std::byte* ys = y.storage()->data() + y.offset() * width;
    std::byte* out = result.storage()->mutableData();
    detail::forRange(result.size(), 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) {
            std::memcpy(out + i * width, (flags[i] ? xs : ys) + i * width, width);
        }
    });
    return result;
}

MLXArray clip(const MLXArray& a, double low, double high) {
    if (low > high) {
        throw MLXError(MLXError::Kind::invalidArgument,
                       fmt::format("clip: the lower bound {} is above the upper bound {}", low, high));
    }
    return minimum(maximum(a, scalarLike(a, low)), scalarLike(a, high));
}

MLXArray negative(const MLXArray& a) {
    if (!isFloating(a.dtype())) return withScalar(BinaryOp::subtract, a, 0, true);
    return detail::mapFloat(a, [](float x) { return -x; });
}

MLXArray abs(const MLXArray& a) {
    if (!isFloating(a.dtype())) return where(less(a, scalarLike(a, 0)), negative(a), a);
    return detail::mapFloat(a, [](float x) { return std::fabs(x); });
}

MLXArray square(const MLXArray& a) {
    if (!isFloating(a.dtype())) return multiply(a, a);
    return detail::mapFloat(a, [](float x) { return x * x; });
}

MLXArray exp(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return std::exp(x); }); }
MLXArray log(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return std::log(x); }); }
MLXArray sqrt(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return std::sqrt(x); }); }
MLXArray rsqrt(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return 1.0f / std::sqrt(x); }); }
MLXArray sin(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return std::sin(x); }); }
MLXArray cos(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return std::cos(x); }); }
MLXArray tanh(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return std::tanh(x); }); }
MLXArray erf(const MLXArray& a) { return detail::mapFloat(a, [](float x) { return std::erf(x); }); }
MLXArray floor(const MLXArray& a) {
    if (!isFloating(a.dtype())) return a;
    return detail::mapFloat(a, [](float x) { return std::floor(x); });
}

MLXArray operator+(const MLXArray& a, const MLXArray& b) { return add(a, b); }
MLXArray operator-(const MLXArray& a, const MLXArray& b) { return subtract(a, b); }
MLXArray operator*(const MLXArray& a, const MLXArray& b) { return multiply(a, b); }
MLXArray operator/(const MLXArray& a, const MLXArray& b) { return divide(a, b); }
MLXArray operator-(const MLXArray& a) { return negative(a); }
MLXArray operator+(const MLXArray& a, double b) { return withScalar(BinaryOp::add, a, b, false); }
MLXArray operator-(const MLXArray& a, double b) { return withScalar(BinaryOp::subtract, a, b, false); }
MLXArray operator*(const MLXArray& a, double b) { return withScalar(BinaryOp::multiply, a, b, false); }
MLXArray operator/(const MLXArray& a, double b) {
    return withScalar(BinaryOp::divide, a.astype(detail::floatResultType(a.dtype())), b, false);
}
MLXArray operator+(double a, const MLXArray& b) { return withScalar(BinaryOp::add, b, a, true); }
MLXArray operator-(double a, const MLXArray& b) { return withScalar(BinaryOp::subtract, b, a, true); }
MLXArray operator*(double a, const MLXArray& b) { return withScalar(BinaryOp::multiply, b, a, true); }
MLXArray operator/(double a, const MLXArray& b) {
    return withScalar(BinaryOp::divide, b.astype(detail::floatResultType(b.dtype())), a, true);
}

MLXArray scalarLike(const MLXArray& like, double value) { return MLXArray::scalar(value, scalarType(like, value)); }

}  // namespace platform::mlx
