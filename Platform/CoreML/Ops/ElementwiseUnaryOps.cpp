#include "Platform/CoreML/Ops/ElementwiseUnaryOps.hpp"

#include <cmath>

#include <fmt/format.h>

#include "Platform/CoreML/Float16.hpp"
#include "Platform/CoreML/Ops/Broadcast.hpp"
#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

// Integer inputs are computed in single precision and give fp32 results.
template <typename F>
std::vector<Tensor> floatUnary(const OpArguments& arguments, F f) {
    const Tensor& x = arguments.tensor("x");
    const std::vector<float> converted = x.isFloat() ? std::vector<float>() : x.toFloats();
    Tensor fresh;
    Tensor& out = arguments.floatOutput(fresh, "x", x.isFloat() ? x.type : ElementType::fp32, x.shape);
    mapElements(x.count(), x.isFloat() ? x.floats.data() : converted.data(), out.floats.data(), f);
    return single(std::move(out));
}

// Operations that keep integers integers.
template <typename F, typename G>
std::vector<Tensor> numericUnary(const OpArguments& arguments, F floatOp, G intOp) {
    const Tensor& x = arguments.tensor("x");
    if (x.isFloat()) return floatUnary(arguments, floatOp);
    Tensor out = Tensor::makeInt(x.type, x.shape);
    mapElements(x.count(), x.ints.data(), out.ints.data(), intOp);
    return single(std::move(out));
}

std::vector<Tensor> absolute(const OpArguments& a) {
    return numericUnary(a, [](float x) { return std::fabs(x); },
                        [](std::int32_t x) { return x == INT32_MIN ? INT32_MAX : std::abs(x); });
}
std::vector<Tensor> exponential(const OpArguments& a) { return floatUnary(a, [](float x) { return std::exp(x); }); }
std::vector<Tensor> logarithm(const OpArguments& a) {
    const float epsilon = a.number("epsilon", 1e-45f);
    return floatUnary(a, [epsilon](float x) { return std::log(x + epsilon); });
}
std::vector<Tensor> squareRoot(const OpArguments& a) { return floatUnary(a, [](float x) { return std::sqrt(x); }); }
std::vector<Tensor> reciprocalSquareRoot(const OpArguments& a) {
    const float epsilon = a.number("epsilon", 1e-12f);
    return floatUnary(a, [epsilon](float x) { return 1.0f / std::sqrt(x + epsilon); });
}
std::vector<Tensor> inverse(const OpArguments& a) {
    const float epsilon = a.number("epsilon", 1e-4f);
    return floatUnary(a, [epsilon](float x) { return 1.0f / (x + epsilon); });
}
std::vector<Tensor> square(const OpArguments& a) {
    return numericUnary(a, [](float x) { return x * x; }, [](std::int32_t x) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(x) * x, INT32_MIN, INT32_MAX));
    });
}
std::vector<Tensor> sine(const OpArguments& a) { return floatUnary(a, [](float x) { return std::sin(x); }); }
std::vector<Tensor> cosine(const OpArguments& a) { return floatUnary(a, [](float x) { return std::cos(x); }); }
std::vector<Tensor> hyperbolicTangent(const OpArguments& a) { return floatUnary(a, [](float x) { return std::tanh(x); }); }
std::vector<Tensor> errorFunction(const OpArguments& a) { return floatUnary(a, [](float x) { return std::erf(x); }); }
std::vector<Tensor> tangent(const OpArguments& a) { return floatUnary(a, [](float x) { return std::tan(x); }); }
std::vector<Tensor> arcSine(const OpArguments& a) { return floatUnary(a, [](float x) { return std::asin(x); }); }
std::vector<Tensor> arcCosine(const OpArguments& a) { return floatUnary(a, [](float x) { return std::acos(x); }); }
std::vector<Tensor> arcTangent(const OpArguments& a) { return floatUnary(a, [](float x) { return std::atan(x); }); }
std::vector<Tensor> hyperbolicSine(const OpArguments& a) { return floatUnary(a, [](float x) { return std::sinh(x); }); }
std::vector<Tensor> hyperbolicCosine(const OpArguments& a) { return floatUnary(a, [](float x) { return std::cosh(x); }); }
std::vector<Tensor> hyperbolicArcTangent(const OpArguments& a) { return floatUnary(a, [](float x) { return std::atanh(x); }); }
std::vector<Tensor> exponentialBase2(const OpArguments& a) { return floatUnary(a, [](float x) { return std::exp2(x); }); }
std::vector<Tensor> roundDown(const OpArguments& a) { return floatUnary(a, [](float x) { return std::floor(x); }); }
std::vector<Tensor> roundUp(const OpArguments& a) { return floatUnary(a, [](float x) { return std::ceil(x); }); }
// Halves go to the even neighbour, as numpy rounds.
std::vector<Tensor> roundNearest(const OpArguments& a) { return floatUnary(a, [](float x) { return std::nearbyint(x); }); }
std::vector<Tensor> sign(const OpArguments& a) {
    return numericUnary(a, [](float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : x); },
                        [](std::int32_t x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); });
}

std::vector<Tensor> logicalNot(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    Tensor out = Tensor::makeInt(ElementType::boolean, x.shape);
    const std::vector<std::int64_t> values = x.toInts();
    for (std::size_t i = 0; i < values.size(); ++i) out.ints[i] = values[i] == 0;
    return single(std::move(out));
}

// Raises every value below alpha to alpha.
std::vector<Tensor> threshold(const OpArguments& arguments) {
    const float alpha = arguments.number("alpha", 0.0f);
    return floatUnary(arguments, [alpha](float x) { return std::max(x, alpha); });
}

std::vector<Tensor> clip(const OpArguments& arguments) {
    const float low = arguments.number("alpha", 0.0f);
    const float high = arguments.number("beta", 0.0f);
    return floatUnary(arguments, [low, high](float x) { return std::min(std::max(x, low), high); });
}

std::int32_t toInteger(float value, ElementType type) {
    if (std::isnan(value)) return 0;
    const double truncated = std::trunc(static_cast<double>(value));
    switch (type) {
        case ElementType::boolean: return value != 0.0f;
        case ElementType::int8: return static_cast<std::int32_t>(std::clamp(truncated, -128.0, 127.0));
        case ElementType::uint8: return static_cast<std::int32_t>(std::clamp(truncated, 0.0, 255.0));
        case ElementType::int16: return static_cast<std::int32_t>(std::clamp(truncated, -32768.0, 32767.0));
        case ElementType::uint16: return static_cast<std::int32_t>(std::clamp(truncated, 0.0, 65535.0));
        default: return static_cast<std::int32_t>(std::clamp(truncated, -2147483648.0, 2147483647.0));
    }
}

std::int32_t narrowInteger(std::int32_t value, ElementType type) {
    switch (type) {
        case ElementType::boolean: return value != 0;
        case ElementType::int8: return static_cast<std::int8_t>(value);
        case ElementType::uint8: return static_cast<std::uint8_t>(value);
        case ElementType::int16: return static_cast<std::int16_t>(value);
        case ElementType::uint16: return static_cast<std::uint16_t>(value);
        default: return value;
    }
}

// A cast to fp16 rounds each value to the nearest half; casts to integers
// truncate toward zero and saturate at the type's range.
std::vector<Tensor> cast(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    const std::string name = arguments.text("dtype", "fp32");
    auto target = parseElementType(name);
    if (name == "int64") target = ElementType::int32;
    if (name == "fp64") target = ElementType::fp32;
    if (!target || *target == ElementType::string) throw OpError(fmt::format("cannot cast to '{}'", name));
    Tensor out = Tensor::makeUnfilled(*target, x.shape);
    if (out.isFloat() && x.isFloat()) {
        const bool toHalf = *target == ElementType::fp16;
        mapElements(x.count(), x.floats.data(), out.floats.data(), [toHalf](float v) { return toHalf ? roundToHalf(v) : v; });
    } else if (out.isFloat()) {
        const bool toHalf = *target == ElementType::fp16;
        mapElements(x.count(), x.ints.data(), out.floats.data(),
                    [toHalf](std::int32_t v) { return toHalf ? roundToHalf(static_cast<float>(v)) : static_cast<float>(v); });
    } else if (x.isFloat()) {
        const ElementType type = *target;
        mapElements(x.count(), x.floats.data(), out.ints.data(), [type](float v) { return toInteger(v, type); });
    } else {
        const ElementType type = *target;
        mapElements(x.count(), x.ints.data(), out.ints.data(), [type](std::int32_t v) { return narrowInteger(v, type); });
    }
    return single(std::move(out));
}

}  // namespace

void registerElementwiseUnaryOps(OpRegistry& registry) {
    registry.add("abs", absolute);
    registry.add("exp", exponential);
    registry.add("log", logarithm);
    registry.add("sqrt", squareRoot);
    registry.add("rsqrt", reciprocalSquareRoot);
    registry.add("inverse", inverse);
    registry.add("square", square);
    registry.add("sin", sine);
    registry.add("cos", cosine);
    registry.add("tanh", hyperbolicTangent);
    registry.add("erf", errorFunction);
    registry.add("tan", tangent);
    registry.add("asin", arcSine);
    registry.add("acos", arcCosine);
    registry.add("atan", arcTangent);
    registry.add("sinh", hyperbolicSine);
    registry.add("cosh", hyperbolicCosine);
    registry.add("atanh", hyperbolicArcTangent);
    registry.add("exp2", exponentialBase2);
    registry.add("threshold", threshold);
    registry.add("floor", roundDown);
    registry.add("ceil", roundUp);
    registry.add("round", roundNearest);
    registry.add("sign", sign);
    registry.add("logical_not", logicalNot);
    registry.add("clip", clip);
    registry.add("cast", cast);
}

}  // namespace platform::coreml
