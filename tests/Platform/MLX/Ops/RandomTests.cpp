#include "Platform/MLX/Ops/Random.hpp"

#include "Platform/MLX/MLX.hpp"

#include <gtest/gtest.h>

using namespace platform::mlx;

TEST(Random, UniformIsRepeatableAfterSeedingAndStaysInRange) {
    random::seed(42);
    const std::vector<float> first = random::uniform(-0.25, 0.25, {64, 8}).toVector<float>();
    random::seed(42);
    const std::vector<float> second = random::uniform(-0.25, 0.25, {64, 8}).toVector<float>();
    EXPECT_EQ(first, second);
    for (float value : first) {
        EXPECT_GE(value, -0.25f);
        EXPECT_LT(value, 0.25f);
    }
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(random::uniform(0, 1, {2}, Dtype::bfloat16).dtype(), Dtype::bfloat16);
    EXPECT_THROW(random::uniform(1, 1, {2}), MLXError);
}
