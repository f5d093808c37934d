#include "Platform/CoreML/Ops/ElementwiseBinaryOps.hpp"

#include <cmath>

#include "Platform/CoreML/Ops/Broadcast.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Arithmetic keeps the operands' kind: floats in single precision, integers
// exactly (wider first, then saturated back to 32 bits).
template <typename FloatOp, typename IntOp>
std::vector<Tensor> arithmetic(const OpArguments& arguments, FloatOp floatOp, IntOp intOp) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& y = arguments.tensor("y");
    const Shape shape = broadcastShapes(x.shape, y.shape);
    if (x.isFloat() || y.isFloat()) {
        const std::vector<float> xs = x.isFloat() ? std::vector<float>() : x.toFloats();
        const std::vector<float> ys = y.isFloat() ? std::vector<float>() : y.toFloats();
        Tensor fresh;
        Tensor& out = arguments.floatOutput(fresh, x.shape == shape ? "x" : "y", x.isFloat() ? x.type : y.type, shape);
        broadcastBinary(shape, x.shape, x.isFloat() ? x.floats.data() : xs.data(), y.shape,
                        y.isFloat() ? y.floats.data() : ys.data(), out.floats.data(), floatOp);
        return single(std::move(out));
    }
    Tensor out = Tensor::makeInt(x.type, shape);
    broadcastBinary(shape, x.shape, x.ints.data(), y.shape, y.ints.data(), out.ints.data(),
                    [&](std::int32_t a, std::int32_t b) { return saturate(intOp(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b))); });
    return single(std::move(out));
}

template <typename Compare>
std::vector<Tensor> comparison(const OpArguments& arguments, Compare compare) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& y = arguments.tensor("y");
    const Shape shape = broadcastShapes(x.shape, y.shape);
    Tensor out = Tensor::makeInt(ElementType::boolean, shape);
    if (x.isFloat() || y.isFloat()) {
        const std::vector<float> xs = x.toFloats();
        const std::vector<float> ys = y.toFloats();
        broadcastBinary(shape, x.shape, xs.data(), y.shape, ys.data(), out.ints.data(),
                        [&](float a, float b) { return static_cast<std::int32_t>(compare(a, b)); });
    } else {
        broadcastBinary(shape, x.shape, x.ints.data(), y.shape, y.ints.data(), out.ints.data(),
                        [&](std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(compare(a, b)); });
    }
    return single(std::move(out));
}

template <typename Logic>
std::vector<Tensor> logical(const OpArguments& arguments, Logic logic) {
    const Tensor& x = arguments.tensor("x");
    const Tensor& y = arguments.tensor("y");
    const Shape shape = broadcastShapes(x.shape, y.shape);
    Tensor out = Tensor::makeInt(ElementType::boolean, shape);
    const std::vector<std::int64_t> xs = x.toInts();
    const std::vector<std::int64_t> ys = y.toInts();
    broadcastBinary(shape, x.shape, xs.data(), y.shape, ys.data(), out.ints.data(),
                    [&](std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>(logic(a != 0, b != 0)); });
    return single(std::move(out));
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    std::int64_t quotient = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --quotient;
    return quotient;
}

std::int64_t floorModulo(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    return a - floorDivide(a, b) * b;
}

std::int64_t integerPower(std::int64_t base, std::int64_t exponent) {
    if (exponent < 0) return base == 1 ? 1 : (base == -1 ? (exponent % 2 ? -1 : 1) : 0);
    std::int64_t result = 1;
    for (std::int64_t i = 0; i < exponent && i < 64; ++i) result = std::clamp<std::int64_t>(result * base, INT32_MIN, INT32_MAX);
    return result;
}

std::vector<Tensor> add(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return x + y; }, [](std::int64_t x, std::int64_t y) { return x + y; });
}
std::vector<Tensor> sub(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return x - y; }, [](std::int64_t x, std::int64_t y) { return x - y; });
}
std::vector<Tensor> mul(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return x * y; }, [](std::int64_t x, std::int64_t y) { return x * y; });
}
std::vector<Tensor> realDiv(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return x / y; },
                      [](std::int64_t x, std::int64_t y) { return y == 0 ? 0 : x / y; });
}
std::vector<Tensor> power(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return std::pow(x, y); }, integerPower);
}
std::vector<Tensor> maximum(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return std::isnan(x) || x > y ? x : y; },
                      [](std::int64_t x, std::int64_t y) { return std::max(x, y); });
}
std::vector<Tensor> minimum(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return std::isnan(x) || x < y ? x : y; },
                      [](std::int64_t x, std::int64_t y) { return std::min(x, y); });
}
std::vector<Tensor> floorDiv(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return std::floor(x / y); }, floorDivide);
}
std::vector<Tensor> mod(const OpArguments& a) {
    return arithmetic(a, [](float x, float y) { return x - std::floor(x / y) * y; }, floorModulo);
}

std::vector<Tensor> equal(const OpArguments& a) { return comparison(a, [](auto x, auto y) { return x == y; }); }
std::vector<Tensor> notEqual(const OpArguments& a) { return comparison(a, [](auto x, auto y) { return x != y; }); }
std::vector<Tensor> less(const OpArguments& a) { return comparison(a, [](auto x, auto y) { return x < y; }); }
std::vector<Tensor> lessEqual(const OpArguments& a) { return comparison(a, [](auto x, auto y) { return x <= y; }); }
std::vector<Tensor> greater(const OpArguments& a) { return comparison(a, [](auto x, auto y) { return x > y; }); }
std::vector<Tensor> greaterEqual(const OpArguments& a) { return comparison(a, [](auto x, auto y) { return x >= y; }); }

std::vector<Tensor> logicalAnd(const OpArguments& a) { return logical(a, [](bool x, bool y) { return x && y; }); }
std::vector<Tensor> logicalOr(const OpArguments& a) { return logical(a, [](bool x, bool y) { return x || y; }); }
std::vector<Tensor> logicalXor(const OpArguments& a) { return logical(a, [](bool x, bool y) { return x != y; }); }

// select(cond, a, b): a where cond holds, else b, all three broadcasting.
std::vector<Tensor> select(const OpArguments& arguments) {
    const Tensor& condition = arguments.tensor("cond");
    const Tensor& a = arguments.tensor("a");
    const Tensor& b = arguments.tensor("b");
    const Shape valueShape = broadcastShapes(a.shape, b.shape);
    const Shape shape = broadcastShapes(condition.shape, valueShape);
    const std::vector<std::int64_t> conditions = condition.toInts();
    // Pair each output element with its condition, then with a or b.
    Tensor picks = Tensor::makeInt(ElementType::int32, shape);
    const std::vector<std::int32_t> ones(1, 1);
    broadcastBinary(shape, condition.shape, conditions.data(), Shape{}, ones.data(), picks.ints.data(),
                    [](std::int64_t c, std::int32_t) { return static_cast<std::int32_t>(c != 0); });
    const bool isFloat = a.isFloat() || b.isFloat();
    Tensor out = isFloat ? Tensor::makeFloat(a.isFloat() ? a.type : b.type, shape) : Tensor::makeInt(a.type, shape);
    Tensor fromA = Tensor::make(out.type, shape);
    Tensor fromB = Tensor::make(out.type, shape);
    if (isFloat) {
        const std::vector<float> as = a.toFloats();
        const std::vector<float> bs = b.toFloats();
        const std::vector<float> zero(1, 0.0f);
        broadcastBinary(shape, a.shape, as.data(), Shape{}, zero.data(), fromA.floats.data(), [](float x, float) { return x; });
        broadcastBinary(shape, b.shape, bs.data(), Shape{}, zero.data(), fromB.floats.data(), [](float x, float) { return x; });
        for (std::size_t i = 0; i < out.floats.size(); ++i) out.floats[i] = picks.ints[i] ? fromA.floats[i] : fromB.floats[i];
    } else {
        const std::vector<std::int32_t> zero(1, 0);
        broadcastBinary(shape, a.shape, a.ints.data(), Shape{}, zero.data(), fromA.ints.data(), [](std::int32_t x, std::int32_t) { return x; });
        broadcastBinary(shape, b.shape, b.ints.data(), Shape{}, zero.data(), fromB.ints.data(), [](std::int32_t x, std::int32_t) { return x; });
        for (std::size_t i = 0; i < out.ints.size(); ++i) out.ints[i] = picks.ints[i] ? fromA.ints[i] : fromB.ints[i];
    }
    return single(std::move(out));
}

// An operand's values as floats, converted when they are integers or halves.
const float* floatValues(const Tensor& operand, std::vector<float>& converted) {
    if (operand.isFloat() && !operand.isHalves()) return operand.floats.data();
    converted = operand.toFloats();
    return converted.data();
}

// a·b + c·d into `out`, which has the broadcast shape.
void writeSumOfProducts(const Tensor* const operands[4], Tensor& out) {
    const Shape& shape = out.shape;
    std::vector<float> converted[4];
    const float* values[4];
    std::vector<std::int64_t> strides[4];
    for (int i = 0; i < 4; ++i) {
        values[i] = floatValues(*operands[i], converted[i]);
        strides[i] = broadcastStrides(operands[i]->shape, shape);
    }
    float* target = out.floats.data();
    const std::int64_t total = elementCount(shape);
    const std::size_t rank = shape.size();
    const std::int64_t inner = rank == 0 ? 1 : shape.back();
    if (total == 0) return;
    const std::size_t grain = static_cast<std::size_t>(std::max<std::int64_t>(1, static_cast<std::int64_t>(elementwiseGrain) / inner));
    concurrency::ThreadPool::shared().parallelFor(0, static_cast<std::size_t>(total / inner), grain, [&](std::size_t first, std::size_t last) {
        // An operand repeated along the row is spread into a row of its own,
        // so the loop below reads four plain rows.
        std::vector<float> spread[4];
        for (std::size_t row = first; row < last; ++row) {
            const float* at[4];
            for (int i = 0; i < 4; ++i) {
                at[i] = values[i] + broadcastRowOffset(row, shape, strides[i]);
                if (rank == 0 || strides[i][rank - 1] == 0) {
                    spread[i].assign(static_cast<std::size_t>(inner), *at[i]);
                    at[i] = spread[i].data();
                }
            }
            float* line = target + static_cast<std::int64_t>(row) * inner;
            for (std::int64_t j = 0; j < inner; ++j) line[j] = at[0][j] * at[1][j] + at[2][j] * at[3][j];
        }
    });
}

Shape productsShape(const Tensor* const operands[4]) {
    return broadcastShapes(broadcastShapes(operands[0]->shape, operands[1]->shape),
                           broadcastShapes(operands[2]->shape, operands[3]->shape));
}

ElementType productsType(const Tensor& first) { return first.isFloat() ? first.type : ElementType::fp32; }

}  // namespace

std::vector<Tensor> sumOfProducts(const OpArguments& arguments) {
    const char* names[] = {"a", "b", "c", "d"};
    const Tensor* operands[4];
    for (int i = 0; i < 4; ++i) operands[i] = &arguments.tensor(names[i]);
    const Shape shape = productsShape(operands);
    const char* reused = "a";
    for (int i = 0; i < 4; ++i) {
        if (operands[i]->shape == shape) {
            reused = names[i];
            break;
        }
    }
    Tensor fresh;
    Tensor& out = arguments.floatOutput(fresh, reused, productsType(*operands[0]), shape);
    writeSumOfProducts(operands, out);
    return single(std::move(out));
}

Tensor sumOfProductsOf(const Tensor& a, const Tensor& b, const Tensor& c, const Tensor& d) {
    const Tensor* const operands[4] = {&a, &b, &c, &d};
    Tensor out = Tensor::makeUnfilled(productsType(a), productsShape(operands));
    writeSumOfProducts(operands, out);
    return out;
}

void registerElementwiseBinaryOps(OpRegistry& registry) {
    registry.add("add", add);
    registry.add("sub", sub);
    registry.add("mul", mul);
    registry.add("real_div", realDiv);
    registry.add("pow", power);
    registry.add("maximum", maximum);
    registry.add("minimum", minimum);
    registry.add("floor_div", floorDiv);
    registry.add("mod", mod);
    registry.add("equal", equal);
    registry.add("not_equal", notEqual);
    registry.add("less", less);
    registry.add("less_equal", lessEqual);
    registry.add("greater", greater);
    registry.add("greater_equal", greaterEqual);
    registry.add("logical_and", logicalAnd);
    registry.add("logical_or", logicalOr);
    registry.add("logical_xor", logicalXor);
    registry.add("select", select);
}

}  // namespace platform::coreml
