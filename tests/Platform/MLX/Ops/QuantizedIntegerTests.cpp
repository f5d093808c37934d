#include "Platform/MLX/IntegerProducts.hpp"
#include "Platform/MLX/MLX.hpp"
#include "tests/Platform/MLX/MLXTestSupport.hpp"

#include <hwy/targets.h>

#include <cmath>
#include <cstring>

using namespace platform::mlx;

namespace {

// Turns the integer products on for one test and back off after it.
class IntegerProductsOn {
public:
    IntegerProductsOn() { setIntegerProducts(true); }
    ~IntegerProductsOn() { setIntegerProducts(false); }
    IntegerProductsOn(const IntegerProductsOn&) = delete;
    IntegerProductsOn& operator=(const IntegerProductsOn&) = delete;
};

struct Case {
    int bits;
    int groupSize;
    std::int64_t inputs;  // 96 with 4 bits ends each row in 4 packed words past whole runs of 8
    Dtype tableType;
};

constexpr Case kCases[] = {
    {4, 32, 96, Dtype::bfloat16},   {4, 32, 256, Dtype::float16},   {4, 64, 192, Dtype::bfloat16},
    {4, 64, 384, Dtype::float32},   {4, 128, 256, Dtype::float16},  {4, 128, 384, Dtype::bfloat16},
    {8, 32, 96, Dtype::float32},    {8, 32, 256, Dtype::bfloat16},  {8, 64, 192, Dtype::float16},
    {8, 64, 384, Dtype::bfloat16},  {8, 128, 256, Dtype::float32},  {8, 128, 384, Dtype::float16},
};

std::string describe(const Case& c, std::int64_t rows) {
    return std::to_string(c.bits) + " bits, groups of " + std::to_string(c.groupSize) + ", " + std::to_string(c.inputs) +
           " inputs, " + dtypeName(c.tableType) + " tables, " + std::to_string(rows) + " rows";
}

QuantizedArrays quantizedWeight(const Case& c, std::int64_t outputs) {
    QuantizedArrays q = quantize(random::uniform(-1, 1, {outputs, c.inputs}), c.groupSize, c.bits);
    q.scales = q.scales.astype(c.tableType);
    q.biases = q.biases.astype(c.tableType);
    return q;
}

// Inputs of a decoder's kind: mostly small, with a few large values.
MLXArray decoderInputs(std::int64_t rows, std::int64_t inputs) {
    const MLXArray base = random::uniform(-1, 1, {rows, inputs});
    const MLXArray spikes = greater(random::uniform(0, 1, {rows, inputs}), MLXArray(0.97f));
    return base * (1.0f + 7.0f * spikes.astype(Dtype::float32));
}

// The float64 product of x with the dequantized W, and for each output the
// most that rounding each group of x to int8 can move it:
// Σ_g |s_w| · Σ_i q_i · max|x_g| / 254.
struct Reference {
    std::vector<double> product;
    std::vector<double> bound;
};

Reference reference(const MLXArray& x, const QuantizedArrays& q, const Case& c) {
    const std::vector<float> xs = x.toVector<float>();
    const std::vector<float> w = dequantize(q.weight, q.scales, q.biases, c.groupSize, c.bits, Dtype::float32).toVector<float>();
    const std::vector<float> levels =
        dequantize(q.weight, abs(q.scales), zeros(q.biases.shape(), q.biases.dtype()), c.groupSize, c.bits, Dtype::float32)
            .toVector<float>();
    const std::int64_t k = c.inputs, rows = x.dim(0), outputs = q.weight.dim(0);
    Reference r{std::vector<double>(static_cast<std::size_t>(rows * outputs)), std::vector<double>(static_cast<std::size_t>(rows * outputs))};
    for (std::int64_t m = 0; m < rows; ++m) {
        for (std::int64_t n = 0; n < outputs; ++n) {
            double sum = 0, bound = 0;
            for (std::int64_t g = 0; g < k / c.groupSize; ++g) {
                double largest = 0, weight = 0;
                for (std::int64_t i = g * c.groupSize; i < (g + 1) * c.groupSize; ++i) {
                    sum += static_cast<double>(w[n * k + i]) * xs[m * k + i];
                    largest = std::max(largest, std::fabs(static_cast<double>(xs[m * k + i])));
                    weight += levels[n * k + i];
                }
                bound += weight * largest / 254;
            }
            r.product[m * outputs + n] = sum;
            r.bound[m * outputs + n] = bound;
        }
    }
    return r;
}

}  // namespace

// Each output within the rounding of x of the float64 product, and the
// error as a whole a small share of that: rounding errors mostly cancel.
TEST(QuantizedIntegerProducts, StayWithinTheRoundingOfTheInputs) {
    const IntegerProductsOn on;
    random::seed(17);
    for (const Case& c : kCases) {
        const QuantizedArrays q = quantizedWeight(c, 37);
        for (const std::int64_t rows : {1, 2, 5, 8}) {
            const MLXArray x = decoderInputs(rows, c.inputs);
            const Reference expected = reference(x, q, c);
            const std::vector<float> actual =
                quantizedMatmul(x, q.weight, q.scales, q.biases, c.groupSize, c.bits).astype(Dtype::float32).toVector<float>();
            double squaredError = 0, squaredBound = 0;
            for (std::size_t i = 0; i < actual.size(); ++i) {
                const double error = std::fabs(actual[i] - expected.product[i]);
                ASSERT_LE(error, expected.bound[i] + 1e-5 * std::fabs(expected.product[i]) + 1e-5)
                    << describe(c, rows) << ", output " << i;
                squaredError += error * error;
                squaredBound += expected.bound[i] * expected.bound[i];
            }
            EXPECT_LT(std::sqrt(squaredError / squaredBound), 0.25) << describe(c, rows);
        }
    }
}

// Every instruction set the CPU has (VNNI, AVX2, the portable code) gives the same floats.
TEST(QuantizedIntegerProducts, AgreeExactlyOnEveryInstructionSet) {
    const IntegerProductsOn on;
    random::seed(19);
    const std::int64_t supported = hwy::SupportedTargets();
    int targets = 0;
    for (const Case& c : kCases) {
        const QuantizedArrays q = quantizedWeight(c, 37);
        for (const std::int64_t rows : {1, 3}) {
            const MLXArray x = decoderInputs(rows, c.inputs);
            std::vector<float> first;
            targets = 0;
            for (std::int64_t rest = supported; rest != 0; rest &= rest - 1) {
                hwy::SetSupportedTargetsForTest(rest & -rest);
                const std::vector<float> product =
                    quantizedMatmul(x, q.weight, q.scales, q.biases, c.groupSize, c.bits).astype(Dtype::float32).toVector<float>();
                hwy::SetSupportedTargetsForTest(0);
                if (targets++ == 0) first = product;
                ASSERT_EQ(product.size(), first.size());
                EXPECT_EQ(std::memcmp(product.data(), first.data(), product.size() * sizeof(float)), 0)
                    << describe(c, rows) << ", target " << hwy::TargetName(rest & -rest);
            }
        }
    }
    EXPECT_GE(targets, 2);
}

TEST(QuantizedIntegerProducts, OffGivesTheFloatPath) {
    random::seed(23);
    const Case c{4, 64, 192, Dtype::bfloat16};
    const QuantizedArrays q = quantizedWeight(c, 37);
    const MLXArray x = decoderInputs(1, c.inputs);
    const MLXArray before = quantizedMatmul(x, q.weight, q.scales, q.biases, c.groupSize, c.bits);
    MLXArray integer;
    {
        const IntegerProductsOn on;
        EXPECT_TRUE(integerProducts());
        integer = quantizedMatmul(x, q.weight, q.scales, q.biases, c.groupSize, c.bits);
    }
    EXPECT_FALSE(integerProducts());
    EXPECT_FALSE(mlxtest::allClose(integer, before, 0.0f, 0.0f));
    EXPECT_TRUE(mlxtest::allClose(quantizedMatmul(x, q.weight, q.scales, q.biases, c.groupSize, c.bits), before, 0.0f, 0.0f));
}
