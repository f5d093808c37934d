// The random operations draw from our own generator, so no reference can
// give their values; their ranges, means and seeding are checked instead.
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "Platform/CoreML/MLModel.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;

const char* const randomProgram = R"(program(1.3)
{
    func main<ios17>(tensor<fp32, [1, 3]> logits) {
        tensor<int32, [1]> shape = const()[name = string("shape"), val = tensor<int32, [1]>([4000])];
        int32 seed = const()[name = string("seed"), val = int32(7)];
        fp32 low = const()[name = string("low"), val = fp32(-1.0)];
        fp32 high = const()[name = string("high"), val = fp32(3.0)];
        tensor<fp32, [4000]> uniform = random_uniform(shape = shape, low = low, high = high, seed = seed)[name = string("uniform")];
        tensor<fp32, [4000]> unseeded = random_uniform(shape = shape)[name = string("unseeded")];
        fp32 mean = const()[name = string("mean"), val = fp32(2.0)];
        fp32 deviation = const()[name = string("deviation"), val = fp32(0.5)];
        tensor<fp32, [4000]> normal = random_normal(shape = shape, mean = mean, stddev = deviation)[name = string("normal")];
        fp32 quarter = const()[name = string("quarter"), val = fp32(0.25)];
        tensor<fp32, [4000]> coin = random_bernoulli(shape = shape, prob = quarter)[name = string("coin")];
        string probs = const()[name = string("probs"), val = string("probs")];
        int32 draws = const()[name = string("draws"), val = int32(50)];
        tensor<fp32, [1, 50]> picked = random_categorical(x = logits, mode = probs, size = draws)[name = string("picked")];
    } -> (uniform, unseeded, normal, coin, picked);
}
)";

std::vector<double> values(const MLFeatureProvider& output, const std::string& name) {
    const MLMultiArray array = *output.featureValue(name)->multiArrayValue();
    std::vector<double> result(static_cast<std::size_t>(array.count()));
    for (std::int64_t i = 0; i < array.count(); ++i) result[static_cast<std::size_t>(i)] = array.value(i);
    return result;
}

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()); }

TEST(RandomOpsTest, DrawWithinTheirDistributionsAndRepeatWithASeed) {
    const testsupport::TempDir folder;
    testsupport::writeFile(folder.path() / "model.mil", randomProgram);
    const MLModel model(folder.path());
    MLMultiArray logits({1, 3}, MLMultiArrayDataType::float32);
    logits.setValue(1, 1.0);
    const MLDictionaryFeatureProvider input({{"logits", logits}});
    const auto first = model.prediction(input);
    const auto second = model.prediction(input);

    const std::vector<double> uniform = values(first, "uniform");
    for (double v : uniform) ASSERT_TRUE(v >= -1.0 && v < 3.0) << v;
    EXPECT_NEAR(mean(uniform), 1.0, 0.1);
    EXPECT_EQ(uniform, values(second, "uniform"));
    EXPECT_NE(values(first, "unseeded"), values(second, "unseeded"));

    const std::vector<double> normal = values(first, "normal");
    const double m = mean(normal);
    double variance = 0;
    for (double v : normal) variance += (v - m) * (v - m) / static_cast<double>(normal.size());
    EXPECT_NEAR(m, 2.0, 0.05);
    EXPECT_NEAR(std::sqrt(variance), 0.5, 0.05);

    const std::vector<double> coin = values(first, "coin");
    for (double v : coin) ASSERT_TRUE(v == 0.0 || v == 1.0) << v;
    EXPECT_NEAR(mean(coin), 0.25, 0.04);

    // All the probability is on class 1.
    for (double v : values(first, "picked")) EXPECT_EQ(v, 1.0);
}

}  // namespace
