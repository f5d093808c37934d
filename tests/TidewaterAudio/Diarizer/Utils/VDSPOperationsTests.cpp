#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tidewater::VDSPOperations;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(VDSPOperationsTest, L2NormalizeTable) {
    const float fifth = 1.0f / 5.0f;
    EXPECT_EQ(VDSPOperations::l2Normalize({3.0f, 4.0f}), (std::vector<float>{3.0f * fifth, 4.0f * fifth}));
    EXPECT_EQ(VDSPOperations::l2Normalize({0.0f, 0.0f}), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_TRUE(VDSPOperations::l2Normalize({}).empty());
    // Below the floor of 1e-12 the vector is divided by the floor.
    EXPECT_FLOAT_EQ(VDSPOperations::l2Normalize({1e-13f}).at(0), 1e-13f / 1e-12f);

    const auto withNaN = VDSPOperations::l2Normalize({1.0f, nan, 2.0f});
    for (float value : withNaN) EXPECT_TRUE(std::isnan(value));
    const auto withInfinity = VDSPOperations::l2Normalize({1.0f, inf, -2.0f});
    EXPECT_EQ(withInfinity[0], 0.0f);
    EXPECT_TRUE(std::isnan(withInfinity[1]));
    EXPECT_EQ(withInfinity[2], 0.0f);
}

TEST(VDSPOperationsTest, L2NormalizeGivesUnitLengthForLongVectors) {
    std::vector<float> vector(257);
    for (std::size_t i = 0; i < vector.size(); ++i) vector[i] = std::sin(0.37f * static_cast<float>(i)) * 40.0f;
    const auto unit = VDSPOperations::l2Normalize(vector);
    double norm = 0;
    for (float v : unit) norm += static_cast<double>(v) * v;
    EXPECT_NEAR(norm, 1.0, 1e-5);
}

TEST(VDSPOperationsTest, LogSumExpTable) {
    const struct {
        std::string name;
        std::vector<float> values;
        float expected;
    } cases[] = {
        {"two zeros", {0.0f, 0.0f}, std::log(2.0f)},
        {"large values do not overflow", {1000.0f, 1000.0f}, 1000.0f + std::log(2.0f)},
        {"one value", {-3.5f}, -3.5f},
        {"a -inf entry adds nothing", {1.0f, -inf}, 1.0f},
        {"seven class logits",
         {-1.2f, 0.3f, 2.5f, -7.0f, 0.0f, 1.1f, -0.4f},
         static_cast<float>(std::log(std::exp(-1.2) + std::exp(0.3) + std::exp(2.5) + std::exp(-7.0) + 1.0 +
                                     std::exp(1.1) + std::exp(-0.4)))},
        {"far below the largest", {0.0f, -200.0f}, 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(VDSPOperations::logSumExp(c.values), c.expected, 2e-6f * std::max(1.0f, std::fabs(c.expected))) << c.name;

    EXPECT_EQ(VDSPOperations::logSumExp({}), -inf);
    for (const auto& values : {std::vector<float>{-inf, -inf}, std::vector<float>{1.0f, nan, 2.0f},
                               std::vector<float>{nan, 1.0f}, std::vector<float>{1.0f, inf}}) {
        EXPECT_TRUE(std::isnan(VDSPOperations::logSumExp(values)));
    }
}

TEST(VDSPOperationsTest, LogSumExpOverManyValuesMatchesADoubleSum) {
    std::vector<float> values(1001);
    double sum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = 30.0f * std::cos(0.011f * static_cast<float>(i * i));
        sum += std::exp(static_cast<double>(values[i]) - 30.0);
    }
    EXPECT_NEAR(VDSPOperations::logSumExp(values), 30.0 + std::log(sum), 1e-4);
}

}  // namespace
