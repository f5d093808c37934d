#include "Platform/CoreML/Ops/RandomOps.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "Platform/CoreML/Ops/OpRegistry.hpp"

namespace platform::coreml {

namespace {

// A seed of -1 (the default) draws differently on every run; any other seed
// repeats its draws. The numbers are our own generator's, not Core ML's.
std::mt19937 generatorFor(const OpArguments& arguments) {
    const std::int64_t seed = arguments.integer("seed", -1);
    if (seed == -1) return std::mt19937(std::random_device{}());
    return std::mt19937(static_cast<std::mt19937::result_type>(seed));
}

Shape requestedShape(const OpArguments& arguments) {
    Shape shape = arguments.integers("shape");
    for (std::int64_t dimension : shape) {
        if (dimension < 0) throw OpError(fmt::format("shape {} has a negative dimension", shapeText(shape)));
    }
    return shape;
}

template <typename Draw>
std::vector<Tensor> drawn(const OpArguments& arguments, Draw draw) {
    Tensor out = Tensor::makeFloat(ElementType::fp32, requestedShape(arguments));
    std::mt19937 generator = generatorFor(arguments);
    for (float& value : out.floats) value = draw(generator);
    return single(std::move(out));
}

std::vector<Tensor> randomUniform(const OpArguments& arguments) {
    std::uniform_real_distribution<float> distribution(arguments.number("low", 0.0f), arguments.number("high", 1.0f));
    return drawn(arguments, [&](std::mt19937& g) { return distribution(g); });
}

std::vector<Tensor> randomNormal(const OpArguments& arguments) {
    std::normal_distribution<float> distribution(arguments.number("mean", 0.0f), arguments.number("stddev", 1.0f));
    return drawn(arguments, [&](std::mt19937& g) { return distribution(g); });
}

std::vector<Tensor> randomBernoulli(const OpArguments& arguments) {
    const float probability = arguments.number("prob", 0.5f);
    if (!(probability >= 0.0f && probability <= 1.0f)) throw OpError(fmt::format("prob must lie in [0, 1], not {}", probability));
    std::bernoulli_distribution distribution(probability);
    return drawn(arguments, [&](std::mt19937& g) { return distribution(g) ? 1.0f : 0.0f; });
}

// x [..., classes] holds logits (mode "logits") or probabilities ("probs");
// the result [..., size] holds drawn class indices.
std::vector<Tensor> randomCategorical(const OpArguments& arguments) {
    const Tensor& x = arguments.tensor("x");
    if (!x.isFloat() || x.rank() < 1) throw OpError("it needs floating-point [..., classes] values");
    const std::string mode = arguments.text("mode", "logits");
    if (mode != "logits" && mode != "probs") throw OpError(fmt::format("unknown mode '{}'", mode));
    const std::int64_t size = arguments.integer("size", 1);
    const std::int64_t classes = x.shape.back();
    Shape shape = x.shape;
    shape.back() = size;
    Tensor out = Tensor::makeFloat(ElementType::fp32, shape);
    std::mt19937 generator = generatorFor(arguments);
    const std::int64_t rows = classes == 0 ? 0 : x.count() / classes;
    for (std::int64_t r = 0; r < rows; ++r) {
        std::vector<double> weights(static_cast<std::size_t>(classes));
        const float* row = x.floats.data() + r * classes;
        const float largest = *std::max_element(row, row + classes);
        for (std::int64_t c = 0; c < classes; ++c) {
            weights[static_cast<std::size_t>(c)] = mode == "logits" ? std::exp(static_cast<double>(row[c] - largest)) : row[c];
        }
        std::discrete_distribution<std::int64_t> distribution(weights.begin(), weights.end());
        for (std::int64_t k = 0; k < size; ++k) out.floats[static_cast<std::size_t>(r * size + k)] = static_cast<float>(distribution(generator));
    }
    return single(std::move(out));
}

}  // namespace

void registerRandomOps(OpRegistry& registry) {
    registry.add("random_uniform", randomUniform);
    registry.add("random_normal", randomNormal);
    registry.add("random_bernoulli", randomBernoulli);
    registry.add("random_categorical", randomCategorical);
}

}  // namespace platform::coreml
